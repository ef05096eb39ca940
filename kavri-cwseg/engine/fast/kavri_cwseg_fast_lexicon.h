// The fast engine's compiled lexicon: one read-only trie per lexicon kind,
// built from friso's loaded hash tables.  Private to the fast engine.
//
// A word is stored as the sequence of friso's characters: runs of as many
// bytes as the first byte of each has leading one bits (one for ASCII and for
// a stray continuation byte, up to eight for 0xFF), the last run possibly cut
// short by the end of the word.  friso builds its look-ups by joining such
// characters, so a look-up walks the trie one character at a time, and a
// string is found exactly when it is a key of friso's table.
#ifndef KAVRI_CWSEG_FAST_LEXICON_H
#define KAVRI_CWSEG_FAST_LEXICON_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <emmintrin.h>

extern "C" {
#include <friso.h>
}

namespace kavri_fast {

// The number of bytes friso takes for the character whose first byte is `lead`.
inline unsigned LeadBytes(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  unsigned count = 0;
  while (lead & 0x80) {
    ++count;
    lead = static_cast<unsigned char>(lead << 1);
  }
  return count;
}

// What a look-up needs of one lexicon entry.
struct entry_t {
  float log_frequency = 0;  // (float) log((float) frequency), as mmseg's rule 4 sums it
  uint32_t text = 0;        // where its key starts among the trie's key bytes
  uint32_t size = 0;        // the key's bytes
  uint8_t length = 0;       // friso's length byte of the entry
  uint8_t reserved[3] = {};
};

// A character of more than three bytes, or an ill-formed one, and its id:
// found by binary search, since a text holds few.
struct rare_char_t {
  uint64_t packed = 0;  // its bytes, the first lowest (none of them NUL)
  uint32_t id = 0;
  uint32_t reserved = 0;
};

// One node of a trie.  Where its children start lies beside its id, so the
// step to a child reads the cell that the search compared, and the end of
// the children's run from the next cell, most often in the same cache line.
struct node_t {
  uint32_t id = 0;     // its character's id, kHasEntry when a key ends there
  uint32_t first = 0;  // where its children start; the next node's is past their end
};

// The arrays a trie reads, wherever they are kept: its own vectors when
// built, or a mapped compiled lexicon.  Every check of their consistency is
// Validate's; the look-ups trust them.
struct trie_arrays_t {
  uint32_t node_count = 0;
  const node_t *nodes = nullptr;     // per node and one more, whose `first` ends the last run
  const entry_t *entries = nullptr;  // per node (read only where kHasEntry says so)
  const uint32_t *root = nullptr;    // per id, 0 to alphabet: the root's child, or kNone
  const char *keys = nullptr;        // every key, each followed by a NUL
  uint32_t key_bytes = 0;
  const uint32_t *ids1 = nullptr;     // 256: one-byte characters
  const uint32_t *ids2 = nullptr;     // 2048: well-formed two-byte characters
  const uint16_t *ids3 = nullptr;     // 65536 or none: well-formed three-byte characters
  const rare_char_t *rare = nullptr;  // sorted by `packed`
  uint32_t rare_count = 0;
  uint32_t alphabet = 0;  // ids run from 1 to alphabet
};

// A trie of 8-byte cells over character ids.  The ids go by how many nodes
// a character leads to, the most frequent first; the nodes are numbered
// level by level, a node's children one run ordered by id, so the frequent
// ones lie together at the front of each level and of each run.  The root's
// children are found by a table, the others by binary search in their run;
// entry data lies apart and is read only for a word.
class trie_t {
 public:
  static constexpr uint32_t kRoot = 0;
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint32_t kHasEntry = 0x80000000u;
  static constexpr uint32_t kIdMask = 0x7FFFFFFFu;

  trie_t();
  trie_t(const trie_t &) = delete;
  trie_t &operator=(const trie_t &) = delete;

  // Compiles every entry of one of friso's hash tables.  Returns false when
  // the heap is exhausted.  Called once; the trie is only read afterwards.
  bool Build(const friso_hash_cdt &table);
  // Reads the arrays in place (a mapped compiled lexicon, which must outlive
  // the trie) after Validate accepted them.
  // False when the heap is exhausted.
  bool Adopt(const trie_arrays_t &arrays) noexcept;
  // Whether `arrays` make a trie whose every look-up stays inside them: NULL
  // when they do, otherwise what is wrong.
  static const char *Validate(const trie_arrays_t &arrays) noexcept;
  const trie_arrays_t &Arrays() const noexcept { return a_; }

  // The node reached from `node` by the character `bytes` (1 to 8 bytes, no
  // NUL), or kNone.
  // Inlined always: its callers walk it once a character, and a call costs
  // a sixth of a deep look-up.
  [[gnu::always_inline]] uint32_t Child(uint32_t node, const unsigned char *bytes,
                                        size_t size) const noexcept {
    return ChildOf(node, CharId(bytes, size));
  }
  // The same step for a character already turned into its id by CharId: a
  // walker that meets a character several times looks it up once.
  [[gnu::always_inline]] uint32_t ChildOf(uint32_t node, uint32_t id) const noexcept {
    if (id == 0) return kNone;
    if (node == kRoot) return a_.root[id];
    return InRun(node, id);
  }
  // ChildOf for a node that is not the root: an id of 0 matches no child.
  [[gnu::always_inline]] uint32_t Descend(uint32_t node, uint32_t id) const noexcept {
    return InRun(node, id);
  }
  // The node of a whole string, split into friso's characters, or kNone.
  uint32_t Find(const unsigned char *bytes, size_t size) const noexcept;
  // The entry of a node, NULL when no key ends there.
  const entry_t *Entry(uint32_t node) const noexcept {
    if (node == kNone || (a_.nodes[node].id & kHasEntry) == 0) return nullptr;
    return &a_.entries[node];
  }
  // Whether a key ends at `node` (not kNone): from the node's narrow id,
  // which its search just read, when there is one.
  bool HasEntry(uint32_t node) const noexcept {
    if (narrow_ != nullptr) return (narrow_[node] & kNarrowEntry) != 0;
    return (a_.nodes[node].id & kHasEntry) != 0;
  }
  // The entry of a node that HasEntry.
  const entry_t *EntryAt(uint32_t node) const noexcept { return &a_.entries[node]; }
  const entry_t *FindEntry(const unsigned char *bytes, size_t size) const noexcept {
    return Entry(Find(bytes, size));
  }
  // An entry's key: entry.size bytes and a NUL.
  const unsigned char *Key(const entry_t &entry) const noexcept {
    return reinterpret_cast<const unsigned char *>(a_.keys) + entry.text;
  }

  size_t MemoryBytes() const noexcept;

  // A character as its id, 0 when no key holds it (`bytes` as for Child).
  // Chinese characters, three bytes, are the most looked up, so they go
  // first, checked at once.
  uint32_t CharId(const unsigned char *bytes, size_t size) const noexcept {
    const unsigned b0 = bytes[0];
    if (size == 3) {
      const unsigned b1 = bytes[1], b2 = bytes[2];
      if (IsThreeBytes(b0, b1, b2)) return ThreeByteId(bytes, ThreeByteCode(b0, b1, b2));
    } else if (size == 1) {
      return a_.ids1[b0];
    } else if (size == 2) {
      const unsigned b1 = bytes[1];
      if ((b0 & 0xE0) == 0xC0 && (b1 & 0xC0) == 0x80) {
        return a_.ids2[(b0 & 0x1Fu) << 6 | (b1 & 0x3Fu)];
      }
    }
    return RareId(bytes, size);
  }
  // Whether bytes are a well-formed three-byte character, and its code point.
  static bool IsThreeBytes(unsigned b0, unsigned b1, unsigned b2) noexcept {
    return ((b0 | b1 << 8 | b2 << 16) & 0xC0C0F0u) == 0x8080E0u;
  }
  static uint32_t ThreeByteCode(unsigned b0, unsigned b1, unsigned b2) noexcept {
    // The marker bits are known, so subtracting them leaves the code point.
    return (b0 << 12) + (b1 << 6) + b2 - ((0xE0u << 12) + (0x80u << 6) + 0x80u);
  }
  // CharId of the well-formed three-byte character `bytes`, of code point `code`.
  uint32_t ThreeByteId(const unsigned char *bytes, uint32_t code) const noexcept {
    return a_.ids3 != nullptr ? a_.ids3[code] : RareId(bytes, 3);
  }

 private:
  // The child of `node` (not the root) whose character is `id`, or kNone.
  // The search takes a fixed number of halvings for the run's length and
  // no branch on the ids, which nothing could predict; its first steps read
  // the same cells for every look-up in the run, which stay cached.
  [[gnu::always_inline]] uint32_t InRun(uint32_t node, uint32_t id) const noexcept {
    if (narrow_ != nullptr) {
      // A leaf is known without its cell.
      if ((narrow_[node] & kNarrowParent) == 0) return kNone;
      const uint32_t first = a_.nodes[node].first;
      const uint32_t count = a_.nodes[node + 1].first - first;
      const uint16_t *at = narrow_ + first;
      // The flags below the id keep the order of the ids: a narrow id is at
      // most `key` exactly when its character's id is at most `id`.
      const uint32_t key = id << kNarrowShift | (kNarrowEntry | kNarrowParent);
      uint32_t window = uint32_t{1} << (31 - __builtin_clz(count));
      at = at[count - window] <= key ? at + (count - window) : at;
      while (window > kNarrowScan) {
        window /= 2;
        at = at[window] <= key ? at + window : at;
      }
      // The last `window` ids hold it: those at most `key` are a prefix of
      // them, counted at once.
      at += ScanNotAbove(at, window, key);
      return *at >> kNarrowShift == id ? static_cast<uint32_t>(at - narrow_) : kNone;
    }
    const uint32_t first = a_.nodes[node].first;
    const uint32_t count = a_.nodes[node + 1].first - first;
    if (count == 0) return kNone;
    const node_t *cell = a_.nodes + first;
    // The last cell not past `id` lies within the first `window` cells from
    // `cell` once the first step has been taken, `window` a power of two.
    const uint32_t window = uint32_t{1} << (31 - __builtin_clz(count));
    cell = (cell[count - window].id & kIdMask) <= id ? cell + (count - window) : cell;
    for (uint32_t step = window / 2; step != 0; step /= 2) {
      cell = (cell[step].id & kIdMask) <= id ? cell + step : cell;
    }
    return (cell->id & kIdMask) == id ? static_cast<uint32_t>(cell - a_.nodes) : kNone;
  }
  uint32_t RareId(const unsigned char *bytes, size_t size) const noexcept;
  // Of the `window` (1 to kNarrowScan) narrow ids in order from `at`, how
  // many past the first are at most `key` (0 when none is).
  [[gnu::always_inline]] static uint32_t ScanNotAbove(const uint16_t *at, uint32_t window,
                                                      uint32_t key) noexcept {
    const __m128i k = _mm_set1_epi16(static_cast<short>(key));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 8));
    // An id is at most `key` when subtracting `key` saturates to 0.
    const uint64_t below =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(lo, k), zero))) |
        static_cast<uint64_t>(static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(hi, k), zero))))
            << 16;
    const uint64_t mask = below & ((uint64_t{1} << (2 * window)) - 1);
    const uint32_t count = static_cast<uint32_t>(__builtin_ctzll(~mask)) / 2;
    return count - (count != 0);
  }

  // The storage of a built trie; a mapped one leaves it empty.
  struct storage_t {
    std::vector<node_t> nodes;
    std::vector<uint32_t> root;
    std::vector<entry_t> entries;
    std::vector<char> keys;
    std::vector<uint32_t> ids1, ids2;
    std::vector<uint16_t> ids3;
    std::vector<rare_char_t> rare;
  };
  void Point(uint32_t alphabet) noexcept;

  // Every node's character id in 14 bits above two flags, whether a key
  // ends there and whether it has children, when the alphabet has fewer
  // than 16,384 characters: the search of a run reads these, a quarter of
  // the cells' bytes, and a node's flags are read with them, so a leaf or a
  // word costs no load of its cell.
  static constexpr uint32_t kNarrowShift = 2, kNarrowEntry = 2, kNarrowParent = 1;
  static constexpr uint32_t kNarrowAlphabet = 1u << (16 - kNarrowShift);
  // The last ids of a search are compared all at once; the array reaches
  // that many past its last node, so that the compare stays inside it.
  static constexpr uint32_t kNarrowScan = 16;
  bool MakeNarrow() noexcept;
  std::vector<uint16_t> narrow_ids_;
  const uint16_t *narrow_ = nullptr;

  storage_t own_;
  trie_arrays_t a_;
};

// friso's characters packed as a rare character's key.
uint64_t PackChar(const unsigned char *bytes, size_t size) noexcept;

}  // namespace kavri_fast

#endif  // KAVRI_CWSEG_FAST_LEXICON_H
