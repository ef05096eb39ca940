// The compiled lexicon: friso's hash tables as character tries.
#include "kavri_cwseg_fast_lexicon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kavri_fast {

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
    // are then neighbours.  Sorted by their first eight bytes as a number
    // first, which decides most comparisons.
    std::vector<std::pair<uint64_t, uint32_t>> order(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      uint64_t prefix = 0;
      const unsigned char *p = reinterpret_cast<const unsigned char *>(keys[k].first);
      for (unsigned i = 0; i < 8; ++i) {
        prefix = (prefix << 8) | p[0];
        if (p[0] != 0) ++p;
      }
      order[k] = {prefix, static_cast<uint32_t>(k)};
    }
    std::sort(order.begin(), order.end(), [&keys](const auto &a, const auto &b) {
      if (a.first != b.first) return a.first < b.first;
      return std::strcmp(keys[a.second].first, keys[b.second].first) < 0;
    });
    std::vector<std::pair<const char *, const lex_entry_cdt *>> sorted(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) sorted[k] = keys[order[k].second];
    std::vector<std::pair<uint64_t, uint32_t>>().swap(order);
    std::vector<std::pair<const char *, const lex_entry_cdt *>>().swap(keys);
    BuildNodes(sorted);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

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
  std::vector<uint32_t> sizes(keys.size());
  for (size_t k = 0; k < keys.size(); ++k)
    sizes[k] = static_cast<uint32_t>(std::strlen(keys[k].first));
  auto chunk_at = [&](size_t k, uint32_t at) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(keys[k].first) + at;
    const uint32_t run = LeadBytes(p[0]);
    return std::make_pair(p, run < sizes[k] - at ? run : sizes[k] - at);
  };

  // The number of nodes: each key adds the characters it does not share
  // with the key before it.
  size_t count = 1;
  for (size_t k = 0; k < keys.size(); ++k) {
    uint32_t at = 0;
    if (k > 0) {
      while (at < sizes[k] && at < sizes[k - 1]) {
        const auto mine = chunk_at(k, at), theirs = chunk_at(k - 1, at);
        if (mine.second != theirs.second ||
            std::memcmp(mine.first, theirs.first, mine.second) != 0) {
          break;
        }
        at += mine.second;
      }
    }
    for (; at < sizes[k]; at += chunk_at(k, at).second) ++count;
  }

  // Level by level: a node stands for the keys [lo, hi) that share its path
  // of `at` bytes; its children are the runs of those keys that share their
  // next character, ordered by code.
  struct range_t {
    uint32_t lo, hi, at;
  };
  struct child_t {
    uint32_t code, lo, hi, at;
  };
  nodes_.clear();
  nodes_.reserve(count + 1);
  std::vector<range_t> ranges;
  ranges.reserve(count);
  nodes_.emplace_back();
  ranges.push_back({0, static_cast<uint32_t>(keys.size()), 0});
  std::vector<child_t> children;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    range_t r = ranges[i];
    nodes_[i].first = static_cast<uint32_t>(nodes_.size());
    if (r.lo < r.hi && sizes[r.lo] == r.at && r.at > 0) {
      entry_t &compiled = nodes_[i].entry;
      compiled.word = keys[r.lo].first;
      compiled.length = keys[r.lo].second->length;
      compiled.log_frequency =
          static_cast<float>(std::log(static_cast<float>(keys[r.lo].second->fre)));
      ++r.lo;
    }
    children.clear();
    for (uint32_t k = r.lo; k < r.hi;) {
      const auto chunk = chunk_at(k, r.at);
      uint32_t end = k + 1;
      while (end < r.hi) {
        const auto next = chunk_at(end, r.at);
        if (next.second != chunk.second ||
            std::memcmp(next.first, chunk.first, chunk.second) != 0) {
          break;
        }
        ++end;
      }
      const uint32_t code = chunk.second <= 3 ? CharCode(chunk.first, chunk.second)
                                              : InternLong(chunk.first, chunk.second);
      children.push_back({code, k, end, r.at + chunk.second});
      k = end;
    }
    std::sort(children.begin(), children.end(),
              [](const child_t &a, const child_t &b) { return a.code < b.code; });
    for (const child_t &child : children) {
      node_t node;
      node.code = child.code;
      nodes_.push_back(node);
      ranges.push_back({child.lo, child.hi, child.at});
    }
  }
  node_t end;
  end.first = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(end);

  BuildWide();

  // The root's three-byte characters by table, for a lexicon large enough.
  const uint32_t root_children = nodes_.size() > 1 ? nodes_[1].first - nodes_[0].first : 0;
  if (root_children > 256) {
    root_table_.assign(1u << 16, kNone);
    for (uint32_t child = nodes_[0].first; child < nodes_[1].first; ++child) {
      const uint32_t c = nodes_[child].code;
      if ((c >> 24) != 3) continue;
      const unsigned b0 = (c >> 16) & 0xFF, b1 = (c >> 8) & 0xFF, b2 = c & 0xFF;
      if ((b0 & 0xF0) == 0xE0 && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
        root_table_[((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu)] = child;
      }
    }
  }
}

void trie_t::BuildWide() {
  size_t edges = 0;
  for (size_t n = 0; n + 1 < nodes_.size(); ++n) {
    const uint32_t count = nodes_[n + 1].first - nodes_[n].first;
    if (count > kWideNode) edges += count;
  }
  if (edges == 0) return;
  // Filled to at most four fifths, so that a probe rarely goes on.
  wide_.assign(edges + edges / 4 + 1, wide_edge_t{});
  for (size_t n = 0; n + 1 < nodes_.size(); ++n) {
    const uint32_t first = nodes_[n].first, end = nodes_[n + 1].first;
    if (end - first <= kWideNode) continue;
    for (uint32_t child = first; child < end; ++child) {
      const uint32_t parent = static_cast<uint32_t>(n);
      size_t slot = WideSlot(parent, nodes_[child].code);
      while (wide_[slot].parent != kNone) slot = slot + 1 == wide_.size() ? 0 : slot + 1;
      wide_[slot] = {parent, nodes_[child].code, child};
    }
  }
}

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

size_t trie_t::MemoryBytes() const noexcept {
  return nodes_.capacity() * sizeof(node_t) + root_table_.capacity() * sizeof(uint32_t) +
         wide_.capacity() * sizeof(wide_edge_t) + long_chars_.size() * 32;
}

}  // namespace kavri_fast
