// The compiled lexicon: friso's hash tables as character tries.
#include "kavri_cwseg_fast_lexicon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kavri_fast {

// Turns a friso hash table into a trie with one character per edge, and looks words up in it.
// Build gathers and sorts the keys, then BuildNodes makes the nodes in key order and renumbers
// them level by level, so that a node's children are one run of numbers, from first_[n] up to
// first_[n + 1]. Find cuts its input into characters just as BuildNodes cuts the keys, and both
// must stay alike. When memory runs out Build returns false, and the members may be partly filled.
bool trie_t::Build(const friso_hash_cdt &table) {
  try {
    std::vector<std::pair<const char *, const lex_entry_cdt *>> keys;
    keys.reserve(table.size);
    for (uint_t bucket = 0; bucket < table.length; ++bucket) {
      for (const friso_hash_entry *e = table.table[bucket]; e != nullptr; e = e->_next) {
        // An empty key is never looked up: friso's look-ups are of whole characters.
        if (e->_key == nullptr || e->_val == nullptr || e->_key[0] == '\0') continue;
        keys.emplace_back(e->_key, static_cast<const lex_entry_cdt *>(e->_val));
      }
    }
    // Byte order (strcmp compares unsigned bytes): the keys under one node
    // are then neighbours.
    std::sort(keys.begin(), keys.end(),
              [](const auto &a, const auto &b) { return std::strcmp(a.first, b.first) < 0; });
    BuildNodes(keys);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// Numbers long characters in order of first sight: the first gets 0x80000001, the next 0x80000002,
// and a repeated one its earlier code.
uint32_t trie_t::InternLong(const unsigned char *bytes, size_t size) {
  const uint64_t packed = PackLong(bytes, size);
  const auto found = long_chars_.find(packed);
  if (found != long_chars_.end()) return found->second;
  // Above every packed short code, whose count byte is at most 3.
  const uint32_t code = 0x80000000u | static_cast<uint32_t>(long_chars_.size() + 1);
  long_chars_.emplace(packed, code);
  return code;
}

void trie_t::BuildNodes(std::vector<std::pair<const char *, const lex_entry_cdt *>> &keys) {
  // First pass, in key order: nodes numbered as they are made.
  std::vector<uint32_t> parent{kNone}, code{0}, entry{0};
  // Record 0 is a blank, so entry number 0 means that no word ends at a node.
  entries_.assign(1, entry_t{});
  entries_.reserve(keys.size() + 1);
  struct step_t {
    size_t at, size;
    uint32_t node;
  };
  std::vector<step_t> path, previous;
  const char *previous_key = nullptr;
  for (const auto &[key, lex] : keys) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(key);
    const size_t size = std::strlen(key);
    path.clear();
    for (size_t at = 0; at < size;) {
      size_t run = LeadBytes(p[at]);
      // A key that ends inside a character gets a shorter last chunk, so no read passes its end.
      if (run > size - at) run = size - at;
      path.push_back({at, run, kNone});
      at += run;
    }
    // Comparing with the previous key alone is enough, because sorting puts keys with a common
    // prefix side by side. After "ab" has made nodes 1 and 2, "ac" reuses node 1 and adds only
    // node 3.
    size_t shared = 0;
    while (shared < path.size() && shared < previous.size() &&
           path[shared].size == previous[shared].size &&
           std::memcmp(p + path[shared].at, previous_key + previous[shared].at,
                       path[shared].size) == 0) {
      path[shared].node = previous[shared].node;
      ++shared;
    }
    for (size_t depth = shared; depth < path.size(); ++depth) {
      const unsigned char *chunk = p + path[depth].at;
      const size_t run = path[depth].size;
      path[depth].node = static_cast<uint32_t>(parent.size());
      parent.push_back(depth == 0 ? kRoot : path[depth - 1].node);
      code.push_back(run <= 3 ? CharCode(chunk, run) : InternLong(chunk, run));
      entry.push_back(0);
    }
    entry_t compiled;
    compiled.word = key;
    compiled.length = lex->length;
    compiled.log_frequency = static_cast<float>(std::log(static_cast<float>(lex->fre)));
    // The path has at least one step, since Build drops empty keys.
    entry[path.back().node] = static_cast<uint32_t>(entries_.size());
    entries_.push_back(compiled);
    previous.swap(path);
    previous_key = key;
  }

  // Second pass: renumber level by level, each node's children by code.
  const size_t count = parent.size();
  // A counting sort by parent: for "ab" and "ac" child_start becomes 0, 1, 3, 3, 3, so node 1 owns
  // children[1] and children[2]. The root has no parent, hence the loops from 1.
  std::vector<uint32_t> child_start(count + 1, 0), children(count > 0 ? count - 1 : 0);
  for (size_t n = 1; n < count; ++n) ++child_start[parent[n] + 1];
  for (size_t n = 0; n < count; ++n) child_start[n + 1] += child_start[n];
  {
    std::vector<uint32_t> fill(child_start.begin(), child_start.end() - 1);
    for (size_t n = 1; n < count; ++n) children[fill[parent[n]]++] = static_cast<uint32_t>(n);
  }
  std::vector<uint32_t> order;  // old numbers in the new order
  order.reserve(count);
  order.push_back(kRoot);
  code_.assign(count, 0);
  first_.assign(count + 1, 0);
  entry_of_.assign(count, 0);
  // The list grows while it is walked, which gives breadth-first order; its size before a node's
  // children are appended is the new number of the first. The same two keys give first_ = 1, 2, 4,
  // 4, 4, where equal neighbours mark a leaf.
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t old = order[i];
    first_[i] = static_cast<uint32_t>(order.size());
    const auto begin = children.begin() + child_start[old];
    const auto end = children.begin() + child_start[old + 1];
    std::sort(begin, end, [&code](uint32_t a, uint32_t b) { return code[a] < code[b]; });
    order.insert(order.end(), begin, end);
    code_[i] = code[old];
    entry_of_[i] = entry[old];
  }
  // Closes the last node's range, as each range ends where the next begins.
  first_[count] = static_cast<uint32_t>(count);

  // The root's three-byte characters by table, for a lexicon large enough.
  const uint32_t root_children = first_[1] - first_[0];
  if (root_children > 256) {
    root_table_.assign(1u << 16, kNone);
    for (uint32_t child = first_[0]; child < first_[1]; ++child) {
      const uint32_t c = code_[child];
      if ((c >> 24) != 3) continue;
      const unsigned b0 = (c >> 16) & 0xFF, b1 = (c >> 8) & 0xFF, b2 = c & 0xFF;
      // Masking would let malformed bytes land on another character's index, so they are left out.
      // E4 B8 AD goes to index 0x4E2D.
      if ((b0 & 0xF0) == 0xE0 && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
        root_table_[((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu)] = child;
      }
    }
  }
}

// The node found may be a mere prefix of words; entry_of_ tells whether one ends there. Empty
// input gives kNone, not the root.
uint32_t trie_t::Find(const unsigned char *bytes, size_t size) const noexcept {
  if (size == 0) return kNone;
  uint32_t node = kRoot;
  for (size_t at = 0; at < size && node != kNone;) {
    size_t run = LeadBytes(bytes[at]);
    if (run > size - at) run = size - at;
    node = Child(node, bytes + at, run);
    at += run;
  }
  return node;
}

// Vectors count by capacity, long_chars_ at a flat 32 bytes per character, so the sum is an
// estimate.
size_t trie_t::MemoryBytes() const noexcept {
  return (code_.capacity() + first_.capacity() + entry_of_.capacity() + root_table_.capacity()) *
             sizeof(uint32_t) +
         entries_.capacity() * sizeof(entry_t) + long_chars_.size() * 32;
}

}  // namespace kavri_fast
