// The compiled lexicon file: its layout, its writing and its checked reading.
//
// Layout (native byte order, which the header names; every array starts at
// a multiple of 8):
//   header_t     magic, version, byte order, size, the body's checksum, and
//                the body: the fingerprint, the settings, and per trie its
//                counts and where each of its arrays lies
//   the arrays   of each trie, as trie_arrays_t names them
#include "kavri_cwseg_fast_lexicon_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/friso/kavri_friso_path.h"

namespace kavri_fast {
namespace {

// Exactly eight characters with no terminating NUL, so it is compared and copied by size, not as a
// C string.
constexpr char kMagic[8] = {'K', 'A', 'V', 'R', 'I', 'L', 'E', 'X'};
// Four different bytes, so a machine of the opposite order reads them back as 0x04030201 and the
// comparison fails.
constexpr uint32_t kByteOrder = 0x01020304u;
constexpr size_t kTries = 6;
constexpr size_t kIds1 = 256, kIds2 = 2048, kIds3 = 65536;

// The order is both the order of the arrays in the file and the index into `offset`. Changing it
// changes the format, so kLexiconFileVersion must be raised with it.
enum array_t : size_t { kNodes, kEntries, kRoot, kKeys, kTable1, kTable2, kTable3, kRare, kArrays };

struct trie_header_t {
  uint32_t node_count, alphabet, key_bytes, rare_count, has_ids3, reserved;
  uint64_t offset[kArrays];
};

// Copied whole to and from the file, so its layout in memory is the format. The fields are sized
// so that every 8-byte one falls on a multiple of 8 without padding.
struct header_t {
  char magic[8];
  uint32_t version;
  uint32_t byte_order;
  uint64_t file_bytes;
  uint64_t body_hash;  // of every byte from `fingerprint` to the end
  uint64_t fingerprint;
  uint32_t simple_mode, max_len, mix_len, clr_stw, keep_urec, en_sseg, st_minl, reserved;
  char kpuncs[16];
  trie_header_t tries[kTries];
};
// The fields before this point are outside the checksum; ReadLexiconImage compares each of them on
// its own.
constexpr size_t kBodyStart = offsetof(header_t, fingerprint);

// Writer and reader both walk this table, and a trie's position here is its only identity in the
// file. Reordering it would make old files load one trie as another unless the version is raised.
trie_t compiled_t::*const kTrieMembers[kTries] = {&compiled_t::cjk_words, &compiled_t::cjk_units,
                                                  &compiled_t::ecm_words, &compiled_t::cem_words,
                                                  &compiled_t::stopwords, &compiled_t::enpun_words};

// A checksum chained through `hash`: four lanes of 8 bytes a step, which do
// not wait on one another, then 8 bytes a step and the tail.
uint64_t Hash(const unsigned char *p, size_t n, uint64_t hash) noexcept {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  // memcpy allows a load from any address. The shift folds high bits back down, because a
  // multiplication carries changes only upwards.
  auto mix = [](uint64_t lane, const unsigned char *at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    lane = (lane ^ word) * kMultiplier;
    return lane ^ (lane >> 31);
  };
  // For 77 bytes, two steps here take 64, one step of 8 follows, and 5 bytes are left for the
  // tail.
  if (n >= 32) {
    uint64_t lanes[4] = {hash, hash + 1, hash + 2, hash + 3};
    for (; n >= 32; p += 32, n -= 32) {
      for (unsigned i = 0; i < 4; ++i) lanes[i] = mix(lanes[i], p + 8 * i);
    }
    for (unsigned i = 0; i < 4; ++i) hash = (hash ^ lanes[i]) * kMultiplier;
  }
  for (; n >= 8; p += 8, n -= 8) hash = mix(hash, p);
  // The count of left-over bytes, 0 to 7, goes in the top byte, above the at most 56 bits of data,
  // so trailing zeros matter: the byte 41 gives 0x0100000000000041, and 41 00 gives
  // 0x0200000000000041.
  uint64_t tail = uint64_t{n} << 56;
  for (size_t i = 0; i < n; ++i) tail |= uint64_t{p[i]} << (8 * i);
  hash = (hash ^ tail) * kMultiplier;
  return hash ^ (hash >> 29);
}
uint64_t HashText(const std::string &text, uint64_t hash) noexcept {
  return Hash(reinterpret_cast<const unsigned char *>(text.data()), text.size(), hash);
}

// The bytes of each array of a trie.
void ArrayBytes(const trie_header_t &t, uint64_t (&bytes)[kArrays]) {
  // There is one node more than node_count. Widening before the addition matters for a count read
  // from a file: 0xFFFFFFFF would otherwise wrap to 0 and pass the bounds check.
  bytes[kNodes] = (uint64_t{t.node_count} + 1) * sizeof(node_t);
  bytes[kEntries] = uint64_t{t.node_count} * sizeof(entry_t);
  bytes[kRoot] = (uint64_t{t.alphabet} + 1) * sizeof(uint32_t);
  bytes[kKeys] = t.key_bytes;
  bytes[kTable1] = kIds1 * sizeof(uint32_t);
  bytes[kTable2] = kIds2 * sizeof(uint32_t);
  // An absent table takes no bytes but still gets an offset, the same as that of the array after
  // it.
  bytes[kTable3] = t.has_ids3 != 0 ? kIds3 * sizeof(uint16_t) : 0;
  bytes[kRare] = uint64_t{t.rare_count} * sizeof(rare_char_t);
}

const void *ArrayData(const trie_arrays_t &a, size_t array) {
  switch (array) {
    case kNodes:
      return a.nodes;
    case kEntries:
      return a.entries;
    case kRoot:
      return a.root;
    case kKeys:
      return a.keys;
    case kTable1:
      return a.ids1;
    case kTable2:
      return a.ids2;
    case kTable3:
      return a.ids3;
    default:
      return a.rare;
  }
}

// On failure `bytes` is not to be used: it keeps its old content when the file does not open, and
// a part of the file when a read fails.
bool ReadWhole(const std::string &path, std::string &bytes) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, got);
  // fread gives 0 at the end and on an error alike; only ferror tells them apart, and it must be
  // asked before the file is closed.
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read;
}

// The lines of a text as friso's file_get_line gives them: up to each '\n'.
template <class Visit>
void ForEachLine(const std::string &text, Visit visit) {
  // An empty line is visited, but a final '\n' opens no further line: "a\n\nb\n" gives "a", "" and
  // "b".
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    visit(text.substr(at, end - at));
    at = end + 1;
  }
}

// friso.lex_dir of friso.ini as friso reads it: the first non-empty value,
// from the first non-blank after '=' up to a blank or a tab.
std::string LexDir(const std::string &ini) {
  std::string dir;
  ForEachLine(ini, [&dir](const std::string &line) {
    if (!dir.empty() || line.empty() || line[0] == '#' || line[0] == '\t' || line[0] == ' ') return;
    // With "friso.lex_dir = ./dict/ x", i is 13, the blank after the key; the '=' is then found at
    // 14 and the value starts at 16, giving "./dict/".
    size_t i = line.find_first_of(" \t=");
    if (line.compare(0, i, "friso.lex_dir") != 0 || i == std::string::npos) return;
    if (line[i] != '=') i = line.find('=', i + 1);
    if (i == std::string::npos) return;
    const size_t start = line.find_first_not_of(" \t", i + 1);
    if (start == std::string::npos) return;
    // When no blank follows, npos - start is a huge count, which substr cuts to the rest of the
    // line.
    dir = line.substr(start, line.find_first_of(" \t", start) - start);
  });
  return dir;
}

// Every file name that friso.lex.ini may make friso load: the first word of
// each line that neither is a comment nor opens or closes a section (more
// than friso loads, which only costs a needless mismatch).
std::vector<std::string> LexiconFiles(const std::string &lex_ini) {
  std::vector<std::string> names;
  ForEachLine(lex_ini, [&names](const std::string &line) {
    if (line.empty() || line[0] == '#' || line.back() == '[' || line.back() == ']') return;
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return;
    // A line "  main.lex;" gives "main.lex"; one whose first non-blank is ';' gives an empty name,
    // which is skipped.
    const std::string name = line.substr(start, line.find_first_of(" \t;", start) - start);
    if (!name.empty()) names.push_back(name);
  });
  return names;
}

}  // namespace

bool SourcesFingerprint(const char *ini_path, uint64_t &fingerprint) {
  std::string ini;
  if (!ReadWhole(ini_path, ini)) return false;
  // The format version seeds the chain, so raising it changes every fingerprint's starting point
  // too.
  uint64_t hash = HashText(ini, kLexiconFileVersion);
  // The lexicon's folder as friso finds it: relative to the folder of
  // friso.ini (up to its last '/') unless absolute, with a '/' after it.
  std::string lex_path = LexDir(ini);
  if (!lex_path.empty()) {
    const char *slash = std::strrchr(ini_path, '/');
    if (kavri_friso_lex_dir_is_relative(lex_path.c_str()) && slash != nullptr) {
      // Copies the folder with its slash: "/etc/friso.ini" and "dict" give "/etc/dict", and the
      // step below makes it "/etc/dict/".
      lex_path.insert(0, ini_path, static_cast<size_t>(slash - ini_path + 1));
    }
    if (lex_path.back() != '/') lex_path += '/';
    std::string lex_ini;
    std::vector<std::string> names{"friso.lex.ini"};
    if (ReadWhole(lex_path + names[0], lex_ini)) {
      const std::vector<std::string> listed = LexiconFiles(lex_ini);
      names.insert(names.end(), listed.begin(), listed.end());
    }
    std::string bytes;
    for (const std::string &name : names) {
      // The name is chained in before the content, so renaming a file or swapping the contents of
      // two changes the result.
      hash = HashText(name, hash);
      const bool read = ReadWhole(lex_path + name, bytes);
      // Inverting the hash keeps a missing file distinct from an empty one, which would chain zero
      // bytes onto `hash` itself. With a size of 0 the null pointer is not read.
      hash = read ? HashText(bytes, hash) : Hash(nullptr, 0, ~hash);
    }
  }
  fingerprint = hash;
  return true;
}

std::vector<unsigned char> LexiconImage(const compiled_t &compiled, uint64_t fingerprint) {
  std::vector<unsigned char> image;
  {
    // Zeroed so that the reserved fields, and the checksum until it is known, have fixed values.
    header_t header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kLexiconFileVersion;
    header.byte_order = kByteOrder;
    header.fingerprint = fingerprint;
    const settings_t &s = compiled.settings;
    header.simple_mode = s.simple_mode;
    header.max_len = s.max_len;
    header.mix_len = s.mix_len;
    header.clr_stw = s.clr_stw;
    header.keep_urec = s.keep_urec;
    header.en_sseg = s.en_sseg;
    header.st_minl = s.st_minl;
    std::memcpy(header.kpuncs, s.kpuncs, sizeof header.kpuncs);

    // Rounds up to a multiple of 8, as after each array below: an array of 13 bytes at 616 ends at
    // 629, and the next starts at 632.
    uint64_t at = (sizeof(header_t) + 7) & ~uint64_t{7};
    for (size_t t = 0; t < kTries; ++t) {
      const trie_arrays_t &a = (compiled.*kTrieMembers[t]).Arrays();
      trie_header_t &th = header.tries[t];
      th.node_count = a.node_count;
      th.alphabet = a.alphabet;
      th.key_bytes = a.key_bytes;
      th.rare_count = a.rare_count;
      // Must be set before ArrayBytes, which takes the size of the third table from it.
      th.has_ids3 = a.ids3 != nullptr;
      uint64_t bytes[kArrays];
      ArrayBytes(th, bytes);
      for (size_t i = 0; i < kArrays; ++i) {
        th.offset[i] = at;
        at = (at + bytes[i] + 7) & ~uint64_t{7};
      }
    }
    header.file_bytes = at;
    // The zero fill also covers the gaps between arrays, which the checksum includes, so equal
    // input gives equal bytes.
    image.assign(static_cast<size_t>(at), 0);
    for (size_t t = 0; t < kTries; ++t) {
      const trie_arrays_t &a = (compiled.*kTrieMembers[t]).Arrays();
      uint64_t bytes[kArrays];
      ArrayBytes(header.tries[t], bytes);
      for (size_t i = 0; i < kArrays; ++i) {
        // An empty array may have a null pointer, which memcpy must not get, and at the end of the
        // file its offset equals the image's size, where indexing is not allowed.
        if (bytes[i] != 0)
          std::memcpy(&image[header.tries[t].offset[i]], ArrayData(a, i), bytes[i]);
      }
    }
    // The header goes in twice: the checksum covers its part from `fingerprint` on, so that must
    // be in place first. The second copy adds body_hash, which lies before kBodyStart and so
    // leaves the hashed bytes as they were.
    std::memcpy(image.data(), &header, sizeof header);
    header.body_hash = Hash(image.data() + kBodyStart, image.size() - kBodyStart, 0);
    std::memcpy(image.data(), &header, sizeof header);
  }
  return image;
}

const char *WriteLexiconFile(const compiled_t &compiled, uint64_t fingerprint, const char *path) {
  std::vector<unsigned char> image;
  try {
    image = LexiconImage(compiled, fingerprint);
  } catch (const std::bad_alloc &) {
    return "out of memory";
  }

  // A name of its own beside the file, so that writers at once do not meet.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string temporary = std::string(path) + ".tmp" + std::to_string(now) + "-" +
                                std::to_string(reinterpret_cast<uintptr_t>(&image));
  std::FILE *file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return "cannot create the temporary file";
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  // fclose is called first so that the file is closed even after a short write. Its result counts,
  // because buffered bytes may reach the disk, and fail, only there.
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    return "cannot write the temporary file";
  }
  // Until this call `path` has not been touched, so a failure above leaves any earlier file as it
  // was.
  if (!kavri_file_replace(temporary.c_str(), path)) {
    std::remove(temporary.c_str());
    return "cannot rename the temporary file into place";
  }
  return nullptr;
}

const char *ReadLexiconImage(const unsigned char *data, size_t size, uint64_t fingerprint,
                             bool check_body, compiled_t &out) noexcept {
  header_t header;
  if (size < sizeof header) return "truncated: shorter than its header";
  std::memcpy(&header, data, sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return "not a compiled lexicon";
  // Tested before the version, whose bytes would also read reversed there and give a misleading
  // reason.
  if (header.byte_order != kByteOrder) return "made on a machine of another byte order";
  if (header.version != kLexiconFileVersion) return "made by another version of the library";
  // An exact match lets `size` stand for the file's own length in the checksum and in the bounds
  // checks below.
  if (header.file_bytes != size) {
    return header.file_bytes > size ? "truncated" : "longer than its header says";
  }
  if (check_body && Hash(data + kBodyStart, size - kBodyStart, 0) != header.body_hash) {
    return "damaged: its checksum does not match";
  }
  if (header.fingerprint != fingerprint) {
    return "made from another friso.ini or lexicon";
  }
  settings_t &s = out.settings;
  // The segmenter sizes its arrays by kMaxLen and computes max_len - 1, so both ends of the range
  // matter. It also passes kpuncs to strchr, which needs the last byte to be NUL.
  if (header.max_len < 1 || header.max_len > kMaxLen || header.kpuncs[sizeof header.kpuncs - 1]) {
    return "its settings are out of range";
  }
  s.simple_mode = header.simple_mode != 0;
  s.max_len = header.max_len;
  s.mix_len = header.mix_len;
  s.clr_stw = header.clr_stw != 0;
  s.keep_urec = header.keep_urec != 0;
  s.en_sseg = header.en_sseg != 0;
  s.st_minl = header.st_minl;
  std::memcpy(s.kpuncs, header.kpuncs, sizeof s.kpuncs);

  for (size_t t = 0; t < kTries; ++t) {
    const trie_header_t &th = header.tries[t];
    uint64_t bytes[kArrays];
    ArrayBytes(th, bytes);
    const void *at[kArrays] = {};
    for (size_t i = 0; i < kArrays; ++i) {
      // The order matters: once the offset is known to be at most `size`, the subtraction cannot
      // wrap, whereas offset + bytes could. In a file of 1000 bytes, an array at 992 may take 8
      // bytes, and one of 12 is refused.
      if (th.offset[i] % 8 != 0 || th.offset[i] < sizeof header || th.offset[i] > size ||
          bytes[i] > size - th.offset[i]) {
        return "an array lies outside the file";
      }
      at[i] = data + th.offset[i];
    }
    trie_arrays_t a;
    a.node_count = th.node_count;
    a.alphabet = th.alphabet;
    a.key_bytes = th.key_bytes;
    a.rare_count = th.rare_count;
    a.nodes = static_cast<const node_t *>(at[kNodes]);
    a.entries = static_cast<const entry_t *>(at[kEntries]);
    a.root = static_cast<const uint32_t *>(at[kRoot]);
    a.keys = static_cast<const char *>(at[kKeys]);
    a.ids1 = static_cast<const uint32_t *>(at[kTable1]);
    a.ids2 = static_cast<const uint32_t *>(at[kTable2]);
    // Null stands for an absent table, the same sign from which LexiconImage sets has_ids3.
    a.ids3 = th.has_ids3 != 0 ? static_cast<const uint16_t *>(at[kTable3]) : nullptr;
    a.rare = static_cast<const rare_char_t *>(at[kRare]);
    // Runs only after all of the trie's arrays are known to lie inside the image. A refusal here
    // may leave earlier tries of `out` already adopted.
    if (const char *wrong = trie_t::Validate(a)) return wrong;
    if (!(out.*kTrieMembers[t]).Adopt(a)) return "out of memory";
  }
  return nullptr;
}

std::unique_ptr<mapped_lexicon_t> MapLexiconFile(const char *path, uint64_t fingerprint,
                                                 const char *&reason) {
  // The map is declared before the compiled form that points into it, so it is destroyed after it.
  std::unique_ptr<mapped_lexicon_t> mapped(new (std::nothrow) mapped_lexicon_t);
  if (!mapped) {
    reason = "out of memory";
    return nullptr;
  }
  reason = mapped->map.Open(path);
  if (reason == nullptr) {
    reason = ReadLexiconImage(mapped->map.Data(), mapped->map.Size(), fingerprint, true,
                              mapped->compiled);
  }
  // Returning here destroys `mapped` and its mapping; `reason` stays valid because it is a static
  // text.
  if (reason != nullptr) return nullptr;
  return mapped;
}

}  // namespace kavri_fast
