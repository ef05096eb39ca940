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
#include <unordered_map>
#include <utility>
#include <vector>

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
  const char *word = nullptr;  // friso's own copy of the key, NUL-terminated
  uint8_t length = 0;          // friso's length byte of the entry
  float log_frequency = 0;     // (float) log((float) frequency), as mmseg's rule 4 sums it
};

// The nodes are numbered level by level, so that the children of a node
// are one run of numbers, ordered by their character's code: a child is
// found by binary search among them, and a three-byte character under the
// root (where most searches start) by one table look-up.
class trie_t {
 public:
  static constexpr uint32_t kRoot = 0;
  static constexpr uint32_t kNone = UINT32_MAX;

  // Compiles every entry of one of friso's hash tables.  Returns false when
  // the heap is exhausted.  Called once; the trie is only read afterwards.
  bool Build(const friso_hash_cdt &table);

  // The node reached from `node` by the character `bytes` (1 to 8 bytes, no
  // NUL), or kNone.
  uint32_t Child(uint32_t node, const unsigned char *bytes, size_t size) const noexcept {
    if (node == kRoot && size == 3 && !root_table_.empty()) {
      const unsigned b0 = bytes[0], b1 = bytes[1], b2 = bytes[2];
      if ((b0 & 0xF0) == 0xE0 && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
        return root_table_[((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu)];
      }
    }
    const uint32_t code = CharCode(bytes, size);
    if (code == 0 || node + 1 >= nodes_.size()) return kNone;
    uint32_t base = nodes_[node].first;
    uint32_t count = nodes_[node + 1].first - base;
    if (count == 0) return kNone;
    if (count > kWideNode) return WideChild(node, code);
    // Without branches on the codes, which a search cannot predict.
    const node_t *nodes = nodes_.data();
    while (count > 1) {
      const uint32_t half = count / 2;
      base = nodes[base + half].code <= code ? base + half : base;
      count -= half;
    }
    return nodes[base].code == code ? base : kNone;
  }
  // The node of a whole string, split into friso's characters, or kNone.
  uint32_t Find(const unsigned char *bytes, size_t size) const noexcept;
  // The entry of a node, NULL when no key ends there.
  const entry_t *Entry(uint32_t node) const noexcept {
    const entry_t &entry = nodes_[node].entry;
    return entry.word == nullptr ? nullptr : &entry;
  }
  const entry_t *FindEntry(const unsigned char *bytes, size_t size) const noexcept {
    const uint32_t node = Find(bytes, size);
    return node == kNone ? nullptr : Entry(node);
  }

  size_t MemoryBytes() const noexcept;

 private:
  // A node of more children than this finds them by hash (one probe where a
  // search takes several cache lines); the others by binary search.
  static constexpr uint32_t kWideNode = 16;
  struct wide_edge_t {
    uint32_t parent = kNone;  // kNone: an empty slot
    uint32_t code = 0;
    uint32_t child = 0;
  };
  size_t WideSlot(uint32_t parent, uint32_t code) const noexcept {
    const uint64_t key = ((uint64_t{parent} << 32) | code) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(((key >> 32) * wide_.size()) >> 32);
  }
  uint32_t WideChild(uint32_t parent, uint32_t code) const noexcept {
    for (size_t slot = WideSlot(parent, code);; slot = slot + 1 == wide_.size() ? 0 : slot + 1) {
      const wide_edge_t &edge = wide_[slot];
      if (edge.parent == parent && edge.code == code) return edge.child;
      if (edge.parent == kNone) return kNone;
    }
  }
  void BuildWide();

  // A character as one number: up to three bytes packed with their count,
  // a longer one by its number in long_chars_ (0 when no key holds it).
  uint32_t CharCode(const unsigned char *bytes, size_t size) const noexcept {
    if (size <= 3) {
      uint32_t code = static_cast<uint32_t>(size) << 24;
      for (size_t i = 0; i < size; ++i) code |= uint32_t{bytes[i]} << (16 - 8 * i);
      return code;
    }
    const auto found = long_chars_.find(PackLong(bytes, size));
    return found == long_chars_.end() ? 0 : found->second;
  }
  static uint64_t PackLong(const unsigned char *bytes, size_t size) noexcept {
    uint64_t packed = 0;
    for (size_t i = 0; i < size; ++i) packed |= uint64_t{bytes[i]} << (8 * i);
    return packed;
  }
  uint32_t InternLong(const unsigned char *bytes, size_t size);
  void BuildNodes(std::vector<std::pair<const char *, const lex_entry_cdt *>> &keys);

  // A node with what a search needs of it in one place: its code among its
  // siblings, where its children start, and its entry.
  struct node_t {
    uint32_t code = 0;   // the character that leads to it
    uint32_t first = 0;  // its first child; the next node's is past its last
    entry_t entry;       // word NULL: no key ends here
  };

  std::unordered_map<uint64_t, uint32_t> long_chars_;
  std::vector<node_t> nodes_;         // and one more, whose `first` ends the last node's children
  std::vector<uint32_t> root_table_;  // root children by three-byte character
  std::vector<wide_edge_t> wide_;     // the children of wide nodes, by hash
};

}  // namespace kavri_fast

#endif  // KAVRI_CWSEG_FAST_LEXICON_H
