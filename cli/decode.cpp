// Byte-order marks, UTF-8 checking, UTF-16 assembly, GB18030 and Big5
// through legacy_decoder.h, repair with U+FFFD, and the guesses behind the
// hints.
#include "decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "kavri_cscvt.h"
#include "legacy_decoder.h"

namespace cwseg {
namespace {

struct mark_t {
  const char *bytes;
  size_t length;
  text_encoding encoding;
};
constexpr mark_t kMarks[] = {
    {"\xEF\xBB\xBF", 3, text_encoding::utf8},
    {"\xFF\xFE", 2, text_encoding::utf16le},
    {"\xFE\xFF", 2, text_encoding::utf16be},
    {"\x84\x31\x95\x33", 4, text_encoding::gb18030},  // U+FEFF in GB18030
};

bool IsUtf16(text_encoding encoding) {
  return encoding == text_encoding::utf16le || encoding == text_encoding::utf16be;
}

std::optional<legacy_encoding> LegacyOf(text_encoding encoding) {
  switch (encoding) {
    case text_encoding::gb18030:
      return legacy_encoding::gb18030;
    case text_encoding::big5:
      return legacy_encoding::big5;
    case text_encoding::utf8:
    case text_encoding::utf16le:
    case text_encoding::utf16be:
      break;
  }
  return std::nullopt;
}

bool Decodable(text_encoding encoding) {
  const std::optional<legacy_encoding> legacy = LegacyOf(encoding);
  return !legacy || LegacyAvailable(*legacy);
}

std::optional<text_encoding> Named(input_encoding from) {
  switch (from) {
    case input_encoding::utf8:
      return text_encoding::utf8;
    case input_encoding::utf16le:
      return text_encoding::utf16le;
    case input_encoding::utf16be:
      return text_encoding::utf16be;
    case input_encoding::gb18030:
      return text_encoding::gb18030;
    case input_encoding::big5:
      return text_encoding::big5;
    case input_encoding::auto_detect:
    case input_encoding::utf16:
      break;
  }
  return std::nullopt;
}

uint16_t UnitAt(const char *bytes, size_t index, bool little_endian) {
  const auto first = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * index]));
  const auto second = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * index + 1]));
  return little_endian ? static_cast<uint16_t>(first | (second << 8))
                       : static_cast<uint16_t>((first << 8) | second);
}

bool IsHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the well-formed UTF-8 sequence at `i`, or 0 (Unicode's
// table of well-formed byte sequences).
size_t SequenceAt(const unsigned char *s, size_t i, size_t size) {
  const unsigned char lead = s[i];
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (size - i < length || s[i + 1] < low || s[i + 1] > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (s[i + k] < 0x80 || s[i + k] > 0xBF) return 0;
  }
  return length;
}

// Whether s[0, 3) is a well-formed three-byte sequence whose lead allows
// any continuation byte second (every lead but E0 and ED).
bool IsPlainThreeBytes(const unsigned char *s) {
  return s[0] >= 0xE1 && s[0] <= 0xEF && s[0] != 0xED && (s[1] & 0xC0) == 0x80 &&
         (s[2] & 0xC0) == 0x80;
}

// The masks that test eight three-byte sequences in 24 bytes read as three
// 8-byte words, one set a word.  Made from bytes and read as words, so that
// they match the words read from the text whatever the machine's byte
// order.
struct three_byte_masks_t {
  uint64_t kind;    // leads 0xF0, continuation bytes 0xC0
  uint64_t wanted;  // leads 0xE0, continuation bytes 0x80
  uint64_t low;     // leads 0x0F
  uint64_t ed;      // leads 0x0D
  uint64_t bit4;    // leads 0x10
};

const std::array<three_byte_masks_t, 3> kThreeByteMasks = [] {
  std::array<three_byte_masks_t, 3> masks{};
  const auto word = [](auto at_lead, auto at_continuation) {
    unsigned char bytes[24];
    for (int i = 0; i < 24; ++i) {
      bytes[i] = static_cast<unsigned char>(i % 3 == 0 ? at_lead : at_continuation);
    }
    std::array<uint64_t, 3> words;
    std::memcpy(words.data(), bytes, sizeof bytes);
    return words;
  };
  const auto kind = word(0xF0, 0xC0), wanted = word(0xE0, 0x80), low = word(0x0F, 0),
             ed = word(0x0D, 0), bit4 = word(0x10, 0);
  for (int k = 0; k < 3; ++k) masks[k] = {kind[k], wanted[k], low[k], ed[k], bit4[k]};
  return masks;
}();

// Whether s[0, 24) is eight sequences as IsPlainThreeBytes takes them, tested
// eight bytes at a time: continuation bytes 10xxxxxx, leads 1110xxxx whose
// low four bits are neither 0 (E0) nor D (ED): bit 4 of (bits + 15) is set
// unless the bits are 0.  No sum carries from one byte into the next.
inline bool AreEightPlainThreeBytes(const unsigned char *s) {
  for (int k = 0; k < 3; ++k) {
    const three_byte_masks_t &m = kThreeByteMasks[k];
    uint64_t word;
    std::memcpy(&word, s + 8 * k, 8);
    const uint64_t low = word & m.low;
    const uint64_t not_e0_nor_ed = (low + m.low) & ((low ^ m.ed) + m.low);
    if ((word & m.kind) != m.wanted || (not_e0_nor_ed & m.bit4) != m.bit4) return false;
  }
  return true;
}

struct utf8_census_t {
  size_t multibyte = 0;  // well-formed sequences of two bytes or more
  size_t errors = 0;     // bytes that start none
};

utf8_census_t Utf8Census(const char *bytes, size_t size) {
  const auto *s = reinterpret_cast<const unsigned char *>(bytes);
  utf8_census_t census;
  for (size_t i = 0; i < size;) {
    const size_t length = SequenceAt(s, i, size);
    if (length == 0) {
      ++census.errors;
      ++i;
    } else {
      if (length > 1) ++census.multibyte;
      i += length;
    }
  }
  return census;
}

// The hints look at no more than this much of a piece, cut after a line
// break so that no character is cut.
constexpr size_t kHintWindow = 1 << 20;
constexpr size_t kUtf16SniffBytes = 4096;

size_t HintWindow(const char *bytes, size_t size) {
  if (size <= kHintWindow) return size;
  for (size_t end = kHintWindow; end > 0; --end) {
    if (bytes[end - 1] == '\n') return end;
  }
  return kHintWindow;
}

bool DecodesAs(legacy_encoding encoding, const char *bytes, size_t size) {
  std::vector<uint16_t> units;
  size_t bad = 0;
  return DecodeLegacy(encoding, bytes, size, false, units, bad);
}

bool InRange(unsigned char byte, unsigned low, unsigned high) {
  return byte >= low && byte <= high;
}

// Whether a double-byte character lies where the ordinary text of its
// encoding does (decode.h, LooksLikeLegacy).
bool Usual(legacy_encoding encoding, unsigned char lead, unsigned char trail) {
  if (encoding == legacy_encoding::big5) {
    return InRange(lead, 0xA1, 0xA2) || InRange(lead, 0xA4, 0xC6);
  }
  return (InRange(lead, 0xA1, 0xA3) || InRange(lead, 0xB0, 0xF7)) && InRange(trail, 0xA1, 0xFE);
}

// The share of the multi-byte characters of text that decodes in
// `encoding` that are usual ones.
double UsualShare(legacy_encoding encoding, const char *bytes, size_t size) {
  const auto *s = reinterpret_cast<const unsigned char *>(bytes);
  size_t characters = 0, usual = 0;
  for (size_t i = 0; i < size;) {
    if (!InRange(s[i], 0x81, 0xFE) || i + 1 == size) {
      ++i;
      continue;
    }
    ++characters;
    if (encoding == legacy_encoding::gb18030 && InRange(s[i + 1], 0x30, 0x39)) {
      i += 4;  // four bytes: GB18030 beyond GBK, never usual
      continue;
    }
    usual += Usual(encoding, s[i], s[i + 1]);
    i += 2;
  }
  return characters == 0 ? 0.0 : static_cast<double>(usual) / static_cast<double>(characters);
}

// How much larger one encoding's usual share must be to be named alone.
constexpr double kClearlyMore = 0.25;

std::string Utf16Hint(text_encoding order) {
  return std::string(": it looks like UTF-16 without a byte-order mark: try --from ") +
         (order == text_encoding::utf16le ? "utf-16le" : "utf-16be");
}

}  // namespace

file_start_t SettleEncoding(input_encoding from, const char *bytes, size_t size, bool at_end) {
  file_start_t start;
  const mark_t *found = nullptr;
  for (const mark_t &mark : kMarks) {
    if (size >= mark.length && std::memcmp(bytes, mark.bytes, mark.length) == 0) found = &mark;
  }
  if (found == nullptr && !at_end) {
    for (const mark_t &mark : kMarks) {
      if (size < mark.length && std::memcmp(bytes, mark.bytes, size) == 0) {
        start.verdict = file_start_t::verdict_t::need_more;
        return start;
      }
    }
  }
  const std::optional<text_encoding> named = Named(from);
  if (found != nullptr) {
    const bool agrees = from == input_encoding::auto_detect ||
                        (from == input_encoding::utf16 && IsUtf16(found->encoding)) ||
                        named == found->encoding;
    start.verdict = !agrees                       ? file_start_t::verdict_t::contradicts
                    : !Decodable(found->encoding) ? file_start_t::verdict_t::undecodable
                                                  : file_start_t::verdict_t::settled;
    start.encoding = found->encoding;
    start.mark_length = found->length;
    return start;
  }
  if (from == input_encoding::utf16) {
    // An empty file needs no mark: it is only empty.
    start.verdict =
        size == 0 ? file_start_t::verdict_t::settled : file_start_t::verdict_t::utf16_needs_mark;
    start.encoding = text_encoding::utf16le;
    return start;
  }
  start.encoding = named.value_or(text_encoding::utf8);
  start.guessed = !named;
  if (!Decodable(start.encoding)) start.verdict = file_start_t::verdict_t::undecodable;
  return start;
}

std::optional<text_encoding> LooksLikeUtf16(const char *bytes, size_t size) {
  const size_t units = std::min(size, kUtf16SniffBytes) / 2;
  if (units == 0) return std::nullopt;
  for (const text_encoding order : {text_encoding::utf16le, text_encoding::utf16be}) {
    size_t textlike = 0, ascii_pairs = 0;
    for (size_t i = 0; i < units; ++i) {
      const uint16_t unit = UnitAt(bytes, i, order == text_encoding::utf16le);
      const bool ascii =
          (unit >= 0x20 && unit < 0x7F) || unit == '\t' || unit == '\n' || unit == '\r';
      const bool chinese = (unit >= 0x4E00 && unit <= 0x9FFF) ||  // unified ideographs
                           (unit >= 0x3000 && unit <= 0x303F) ||  // CJK punctuation
                           (unit >= 0xFF00 && unit <= 0xFFEF);    // full-width forms
      if (ascii || chinese) ++textlike;
      const auto high = static_cast<unsigned char>(unit >> 8);
      const auto low = static_cast<unsigned char>(unit & 0xFF);
      if (high >= 0x09 && high < 0x7F && low >= 0x09 && low < 0x7F) ++ascii_pairs;
    }
    if (textlike * 10 >= units * 9 && ascii_pairs * 2 < units) return order;
  }
  return std::nullopt;
}

legacy_look LooksLikeLegacy(const char *bytes, size_t size) {
  size = HintWindow(bytes, size);
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Bytes below 0x30 never continue a sequence of either: they are ASCII.
    if (byte < 0x20 && (byte < '\t' || byte > '\r')) return legacy_look::none;
  }
  const utf8_census_t census = Utf8Census(bytes, size);
  if (census.errors <= census.multibyte) return legacy_look::none;
  const bool gb18030 = DecodesAs(legacy_encoding::gb18030, bytes, size);
  const bool big5 = DecodesAs(legacy_encoding::big5, bytes, size);
  if (gb18030 != big5) return gb18030 ? legacy_look::gb18030 : legacy_look::big5;
  if (!gb18030) return legacy_look::none;
  const double gb_share = UsualShare(legacy_encoding::gb18030, bytes, size);
  const double big5_share = UsualShare(legacy_encoding::big5, bytes, size);
  if (gb_share >= big5_share + kClearlyMore) return legacy_look::gb18030;
  if (big5_share >= gb_share + kClearlyMore) return legacy_look::big5;
  return legacy_look::either;
}

std::string CannotDecode(text_encoding encoding) {
  if (Decodable(encoding)) return std::string();
  return std::string("this system cannot decode ") + EncodingName(encoding) + " (" +
         LegacyDecoder(*LegacyOf(encoding)) + ")";
}

std::string CannotDecode(input_encoding from) {
  const std::optional<text_encoding> named = Named(from);
  return named ? CannotDecode(*named) : std::string();
}

size_t FirstIllFormedUtf8(const char *bytes, size_t size) {
  const auto *s = reinterpret_cast<const unsigned char *>(bytes);
  size_t i = 0;
  while (i < size) {
    // Runs of ASCII, eight bytes at a time.
    while (size - i >= 8) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    // Runs of the three-byte sequences that most of Chinese text is made of.
    while (size - i >= 24 && AreEightPlainThreeBytes(s + i)) i += 24;
    while (size - i >= 3 && IsPlainThreeBytes(s + i)) i += 3;
    if (i == size) break;
    const size_t length = SequenceAt(s, i, size);
    if (length == 0) return i;
    i += length;
  }
  return size;
}

bool IsWellFormedUtf8(const char *bytes, size_t size, unsigned threads) {
  // Stretches shorter than this are not worth a thread.
  constexpr size_t kLeastStretch = size_t{1} << 20;
  const size_t stretches = std::max<size_t>(1, std::min<size_t>(threads, size / kLeastStretch));
  // Each stretch starts at a byte that is no continuation byte, so that
  // well-formed text is well-formed in every stretch; ill-formed text is
  // ill-formed in at least one, wherever they start.
  std::vector<size_t> starts{0};
  for (size_t k = 1; k < stretches; ++k) {
    size_t at = std::max(starts.back(), size / stretches * k);
    for (int n = 0; n < 3 && at < size && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
         ++n) {
      ++at;
    }
    starts.push_back(at);
  }
  starts.push_back(size);
  std::vector<char> good(stretches, 0);
  auto check = [&](size_t k) {
    const size_t length = starts[k + 1] - starts[k];
    good[k] = FirstIllFormedUtf8(bytes + starts[k], length) == length;
  };
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < stretches; ++k) helpers.emplace_back(check, k);
  check(0);
  for (std::thread &helper : helpers) helper.join();
  return std::all_of(good.begin(), good.end(), [](char ok) { return ok != 0; });
}

void decoder_t::context_deleter_t::operator()(void *ctx) const { kavri_cscvt_destroy(&ctx); }

decoder_t::decoder_t(bool replace) : replace_(replace) {
  if (!replace) return;
  void *ctx = nullptr;
  if (kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &ctx) == 0) replacing_.reset(ctx);
}

uint64_t byte_map_t::Begin(size_t unit) const {
  switch (kind_) {
    case kind_t::bytes:
      return base_ + unit;
    case kind_t::utf16:
      return base_ + 2 * uint64_t{unit};
    case kind_t::table:
      break;
  }
  return base_ + table_[unit].first;
}

uint64_t byte_map_t::End(size_t unit) const {
  switch (kind_) {
    case kind_t::bytes:
      return base_ + unit + 1;
    case kind_t::utf16:
      return base_ + 2 * uint64_t{unit} + 2;
    case kind_t::table:
      break;
  }
  return base_ + table_[unit].second;
}

namespace {

// The bytes of the well-formed UTF-8 sequence at bytes[i], or 0.
size_t WellFormedAt(const char *bytes, size_t size, size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || n > size - i) return 0;
  return FirstIllFormedUtf8(bytes + i, n) == n ? n : 0;
}

// The UTF-16 of one well-formed UTF-8 sequence of `n` bytes.
utf16_t AsUtf16(const char *bytes, size_t n) {
  const auto byte = [bytes](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  uint32_t cp = n == 1 ? byte(0) : byte(0) & (0xFFu >> (n + 1));
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  if (cp < 0x10000) return utf16_t{static_cast<uint16_t>(cp)};
  cp -= 0x10000;
  return utf16_t{static_cast<uint16_t>(0xD800 | (cp >> 10)),
                 static_cast<uint16_t>(0xDC00 | (cp & 0x3FF))};
}

// The bytes of the character at bytes[i] as DecodeMapped decodes them: one
// character of the encoding, or for UTF-8 a run of bytes that start no
// well-formed sequence.
size_t CharacterAt(const char *bytes, size_t size, size_t i, text_encoding encoding) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  const size_t left = size - i;
  switch (encoding) {
    case text_encoding::utf8: {
      if (const size_t n = WellFormedAt(bytes, size, i)) return n;
      size_t end = i + 1;
      while (end < size && WellFormedAt(bytes, size, end) == 0) ++end;
      return end - i;
    }
    case text_encoding::gb18030: {
      if (lead < 0x81 || lead == 0xFF || left == 1) return 1;
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      return second >= 0x30 && second <= 0x39 ? std::min<size_t>(4, left) : 2;
    }
    case text_encoding::big5:
      return lead < 0x81 || lead == 0xFF || left == 1 ? 1 : 2;
    case text_encoding::utf16le:
    case text_encoding::utf16be:
      break;
  }
  return 1;
}

}  // namespace

void decoder_t::DecodeMapped(const char *bytes, size_t size, text_encoding encoding, uint64_t base,
                             decoded_t &out, byte_map_t &map) const {
  Decode(bytes, size, encoding, out);
  map = byte_map_t::Bytes(base);
  if (out.ill_formed || std::holds_alternative<std::string>(out.text)) return;
  if (encoding == text_encoding::utf16le || encoding == text_encoding::utf16be) {
    map = byte_map_t::Utf16(base);
    return;
  }
  // One character at a time: the same units, each knowing its bytes.
  map.kind_ = byte_map_t::kind_t::table;
  utf16_t units;
  for (size_t i = 0; i < size;) {
    const size_t n = CharacterAt(bytes, size, i, encoding);
    decoded_t one;
    const size_t well_formed_utf8 =
        encoding == text_encoding::utf8 ? WellFormedAt(bytes, size, i) : 0;
    if (well_formed_utf8 != 0) {
      one.text = AsUtf16(bytes + i, n);
    } else {
      Decode(bytes + i, n, encoding, one);
    }
    if (one.ill_formed) {  // not reached: the whole text decoded
      out.ill_formed = true;
      out.bad_offset = i;
      return;
    }
    const utf16_t &got = std::get<utf16_t>(one.text);
    units.insert(units.end(), got.begin(), got.end());
    for (size_t k = 0; k < got.size(); ++k) {
      map.table_.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(i + n));
    }
    i += n;
  }
  out.text = std::move(units);
}

void decoder_t::Decode(const char *bytes, size_t size, text_encoding encoding,
                       decoded_t &out) const {
  out = decoded_t{};
  switch (encoding) {
    case text_encoding::utf8: {
      const size_t bad = FirstIllFormedUtf8(bytes, size);
      if (bad == size) {
        out.text = std::string(bytes, size);
        return;
      }
      uint16_t *units = nullptr;
      uint64_t count = 0;
      if (!replace_ ||
          kavri_cscvt_utf8_to_unicode(replacing_.get(), bytes, size, &units, &count) != 0) {
        out.ill_formed = true;
        out.bad_offset = bad;
        return;
      }
      out.text = utf16_t(units, units + count);
      kavri_cscvt_dest_recycle(&units);
      return;
    }
    case text_encoding::utf16le:
    case text_encoding::utf16be: {
      const bool little_endian = encoding == text_encoding::utf16le;
      utf16_t units(size / 2);
      for (size_t i = 0; i < units.size(); ++i) units[i] = UnitAt(bytes, i, little_endian);
      if (!replace_) {
        for (size_t i = 0; i < units.size(); ++i) {
          const bool paired =
              IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]);
          if (paired) {
            ++i;
          } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            out.ill_formed = true;
            out.bad_offset = 2 * i;
            return;
          }
        }
      }
      out.text = std::move(units);
      return;
    }
    case text_encoding::gb18030:
    case text_encoding::big5: {
      utf16_t units;
      out.ill_formed =
          !DecodeLegacy(*LegacyOf(encoding), bytes, size, replace_, units, out.bad_offset);
      out.text = std::move(units);
      return;
    }
  }
}

uint64_t LineAt(const char *bytes, size_t offset, text_encoding encoding) {
  uint64_t line = 1;
  if (IsUtf16(encoding)) {
    const bool little_endian = encoding == text_encoding::utf16le;
    for (size_t i = 0; 2 * i + 1 < offset; ++i) line += UnitAt(bytes, i, little_endian) == '\n';
    return line;
  }
  return line + static_cast<uint64_t>(std::count(bytes, bytes + offset, '\n'));
}

size_t FirstNul(text_view_t text) {
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    const void *nul = std::memchr(bytes->data(), 0, bytes->size());
    return nul == nullptr ? bytes->size() : static_cast<const char *>(nul) - bytes->data();
  }
  const utf16_view_t units = std::get<utf16_view_t>(text);
  return static_cast<size_t>(std::find(units.data, units.data + units.size, 0) - units.data);
}

const char *EncodingName(text_encoding encoding) {
  switch (encoding) {
    case text_encoding::utf8:
      return "UTF-8";
    case text_encoding::utf16le:
    case text_encoding::utf16be:
      return "UTF-16";
    case text_encoding::gb18030:
      return "GB18030";
    case text_encoding::big5:
      return "Big5";
  }
  return "";
}

std::string IllFormedMessage(const source_t &source, uint64_t line, uint64_t offset,
                             const char *bytes, size_t size) {
  std::string message = source.name + ":" + std::to_string(line) + ": ill-formed " +
                        EncodingName(source.encoding) + " text at byte offset " +
                        std::to_string(offset);
  if (source.guessed && source.utf16_look) return message + Utf16Hint(*source.utf16_look);
  if (source.guessed) {
    switch (LooksLikeLegacy(bytes, size)) {
      case legacy_look::gb18030:
        return message + ": it looks like GB18030: try --from gb18030";
      case legacy_look::big5:
        return message + ": it looks like Big5: try --from big5";
      case legacy_look::either:
        return message + ": it looks like GB18030 or Big5: try --from gb18030 or --from big5";
      case legacy_look::none:
        break;
    }
  }
  return message + " (--replace-invalid segments it with U+FFFD)";
}

std::string NulMessage(const source_t &source, uint64_t line) {
  std::string message =
      source.name + ":" + std::to_string(line) + ": NUL character: read as a line break, not kept";
  if (source.guessed && source.utf16_look) message += Utf16Hint(*source.utf16_look);
  return message;
}

}  // namespace cwseg
