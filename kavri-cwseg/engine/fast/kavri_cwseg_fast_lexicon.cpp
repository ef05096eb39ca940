// The compiled lexicon: friso's hash tables as tries of 8-byte nodes.
#include "kavri_cwseg_fast_lexicon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

namespace kavri_fast {

namespace {

constexpr size_t kIds1 = 256, kIds2 = 2048, kIds3 = 65536;
// Below this many three-byte characters a trie finds them by search, not by
// a table of 128 KB.
constexpr size_t kIds3Threshold = 64;

using key_t = std::pair<const char *, const lex_entry_cdt *>;

// One character of a key at byte `at`: where it starts and its bytes.
struct chunk_t {
  const unsigned char *bytes;
  uint32_t size;
};
chunk_t ChunkAt(const char *key, uint32_t key_size, uint32_t at) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(key) + at;
  const uint32_t run = LeadBytes(p[0]);
  return {p, run < key_size - at ? run : key_size - at};
}

// The keys of a table in byte order (strcmp compares unsigned bytes): the
// keys under one node are then neighbours.  Sorted by their first eight
// bytes as a number first, which decides most comparisons.
std::vector<key_t> SortedKeys(const friso_hash_cdt &table) {
  std::vector<key_t> keys;
  keys.reserve(table.size);
  for (uint_t bucket = 0; bucket < table.length; ++bucket) {
    for (const friso_hash_entry *e = table.table[bucket]; e != nullptr; e = e->_next) {
      // An empty key is never looked up: friso's look-ups are of whole characters.
      if (e->_key == nullptr || e->_val == nullptr || e->_key[0] == '\0') continue;
      keys.emplace_back(e->_key, static_cast<const lex_entry_cdt *>(e->_val));
    }
  }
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
  std::vector<key_t> sorted(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) sorted[k] = keys[order[k].second];
  return sorted;
}

// The trie as a tree numbered level by level: a node's children are one run
// of numbers.
struct tree_node_t {
  uint64_t character = 0;     // PackChar of the character that leads to it
  uint32_t first = 0;         // its first child; the next node's is past its last
  uint32_t key = UINT32_MAX;  // the key that ends here, or none
};

std::vector<tree_node_t> BuildTree(const std::vector<key_t> &keys,
                                   const std::vector<uint32_t> &sizes) {
  struct range_t {
    uint32_t lo, hi, at;
  };
  std::vector<tree_node_t> nodes(1);
  std::vector<range_t> ranges{{0, static_cast<uint32_t>(keys.size()), 0}};
  for (size_t i = 0; i < nodes.size(); ++i) {
    range_t r = ranges[i];
    nodes[i].first = static_cast<uint32_t>(nodes.size());
    if (r.lo < r.hi && sizes[r.lo] == r.at && r.at > 0) nodes[i].key = r.lo++;
    for (uint32_t k = r.lo; k < r.hi;) {
      const chunk_t chunk = ChunkAt(keys[k].first, sizes[k], r.at);
      uint32_t end = k + 1;
      while (end < r.hi) {
        const chunk_t next = ChunkAt(keys[end].first, sizes[end], r.at);
        if (next.size != chunk.size || std::memcmp(next.bytes, chunk.bytes, chunk.size) != 0) {
          break;
        }
        ++end;
      }
      tree_node_t child;
      child.character = PackChar(chunk.bytes, chunk.size);
      nodes.push_back(child);
      ranges.push_back({k, end, r.at + chunk.size});
      k = end;
    }
  }
  tree_node_t end;
  end.first = static_cast<uint32_t>(nodes.size());
  nodes.push_back(end);
  return nodes;
}

}  // namespace

uint64_t PackChar(const unsigned char *bytes, size_t size) noexcept {
  uint64_t packed = 0;
  for (size_t i = 0; i < size && i < 8; ++i) packed |= uint64_t{bytes[i]} << (8 * i);
  return packed;
}

trie_t::trie_t() {
  own_.nodes.assign(2, node_t{0, 1});
  own_.entries.resize(1);
  own_.root.assign(1, kNone);
  own_.keys.assign(1, '\0');
  own_.ids1.assign(kIds1, 0);
  own_.ids2.assign(kIds2, 0);
  Point(0);
}

void trie_t::Point(uint32_t alphabet) noexcept {
  a_.node_count = static_cast<uint32_t>(own_.nodes.size() - 1);
  a_.nodes = own_.nodes.data();
  a_.entries = own_.entries.data();
  a_.root = own_.root.data();
  a_.keys = own_.keys.data();
  a_.key_bytes = static_cast<uint32_t>(own_.keys.size());
  a_.ids1 = own_.ids1.data();
  a_.ids2 = own_.ids2.data();
  a_.ids3 = own_.ids3.empty() ? nullptr : own_.ids3.data();
  a_.rare = own_.rare.data();
  a_.rare_count = static_cast<uint32_t>(own_.rare.size());
  a_.alphabet = alphabet;
}

bool trie_t::Build(const friso_hash_cdt &table) {
  try {
    std::vector<key_t> keys = SortedKeys(table);
    std::vector<uint32_t> sizes(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      sizes[k] = static_cast<uint32_t>(std::strlen(keys[k].first));
    }
    const std::vector<tree_node_t> tree = BuildTree(keys, sizes);
    const size_t nodes = tree.size() - 1;

    // Ids by the number of nodes each character leads to, most first.
    std::unordered_map<uint64_t, uint32_t> uses;
    for (size_t n = 1; n < nodes; ++n) ++uses[tree[n].character];
    std::vector<std::pair<uint64_t, uint32_t>> alphabet(uses.begin(), uses.end());
    std::sort(alphabet.begin(), alphabet.end(), [](const auto &a, const auto &b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::unordered_map<uint64_t, uint32_t> id_of;
    storage_t own;
    own.ids1.assign(kIds1, 0);
    own.ids2.assign(kIds2, 0);
    auto three_bytes = [](uint64_t c) {
      const unsigned b0 = c & 0xFF, b1 = (c >> 8) & 0xFF, b2 = (c >> 16) & 0xFF;
      return c <= 0xFFFFFF && (b0 & 0xF0) == 0xE0 && (b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80;
    };
    const size_t three_byte = static_cast<size_t>(std::count_if(
        alphabet.begin(), alphabet.end(), [&](const auto &use) { return three_bytes(use.first); }));
    // The three-byte table holds 16-bit ids; a lexicon of more characters
    // finds them by search.
    if (three_byte >= kIds3Threshold && alphabet.size() < 0xFFFF) own.ids3.assign(kIds3, 0);
    for (size_t i = 0; i < alphabet.size(); ++i) {
      const uint64_t c = alphabet[i].first;
      const uint32_t id = static_cast<uint32_t>(i + 1);
      id_of.emplace(c, id);
      const unsigned b0 = c & 0xFF, b1 = (c >> 8) & 0xFF, b2 = (c >> 16) & 0xFF;
      if (c <= 0xFF) {
        own.ids1[b0] = id;
      } else if (c <= 0xFFFF && (b0 & 0xE0) == 0xC0 && (b1 & 0xC0) == 0x80) {
        own.ids2[((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu)] = id;
      } else if (three_bytes(c) && !own.ids3.empty()) {
        own.ids3[((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu)] =
            static_cast<uint16_t>(id);
      } else {
        own.rare.push_back({c, id, 0});
      }
    }
    std::sort(own.rare.begin(), own.rare.end(),
              [](const rare_char_t &a, const rare_char_t &b) { return a.packed < b.packed; });
    const uint32_t alphabet_size = static_cast<uint32_t>(alphabet.size());

    // Numbered again level by level, each run of children by id.
    std::vector<uint32_t> order{0};  // the tree's node of each number
    order.reserve(nodes);
    std::vector<std::pair<uint32_t, uint32_t>> children;  // (id, tree node)
    own.nodes.assign(nodes + 1, node_t{});
    own.entries.assign(nodes, entry_t{});
    for (size_t i = 0; i < order.size(); ++i) {
      const tree_node_t &node = tree[order[i]];
      children.clear();
      for (uint32_t child = node.first; child < tree[order[i] + 1].first; ++child) {
        children.emplace_back(id_of.at(tree[child].character), child);
      }
      std::sort(children.begin(), children.end());
      own.nodes[i].first = static_cast<uint32_t>(order.size());
      for (const auto &child : children) {
        own.nodes[order.size()].id = child.first;
        order.push_back(child.second);
      }
      if (node.key != UINT32_MAX) {
        const key_t &key = keys[node.key];
        entry_t &entry = own.entries[i];
        entry.text = static_cast<uint32_t>(own.keys.size());
        entry.size = sizes[node.key];
        entry.length = key.second->length;
        entry.log_frequency = static_cast<float>(std::log(static_cast<float>(key.second->fre)));
        own.keys.insert(own.keys.end(), key.first, key.first + entry.size + 1);
        own.nodes[i].id |= kHasEntry;
      }
    }
    own.nodes[nodes].first = static_cast<uint32_t>(nodes);
    own.keys.push_back('\0');
    own.root.assign(size_t{alphabet_size} + 1, kNone);
    for (uint32_t child = own.nodes[0].first; child < own.nodes[1].first; ++child) {
      own.root[own.nodes[child].id & kIdMask] = child;
    }
    own_ = std::move(own);
    Point(alphabet_size);
    if (!MakeNarrow()) return false;
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool trie_t::Adopt(const trie_arrays_t &arrays) noexcept {
  a_ = arrays;
  return MakeNarrow();
}

bool trie_t::MakeNarrow() noexcept {
  narrow_ = nullptr;
  if (a_.alphabet >= kNarrowAlphabet) return true;
  try {
    narrow_ids_.resize(size_t{a_.node_count} + kNarrowScan);
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (uint32_t n = 0; n < a_.node_count; ++n) {
    const node_t &cell = a_.nodes[n];
    narrow_ids_[n] = static_cast<uint16_t>(
        (cell.id & kIdMask) << kNarrowShift | ((cell.id & kHasEntry) != 0 ? kNarrowEntry : 0) |
        (a_.nodes[n + 1].first > cell.first ? kNarrowParent : 0));
  }
  narrow_ = narrow_ids_.data();
  return true;
}

uint32_t trie_t::RareId(const unsigned char *bytes, size_t size) const noexcept {
  if (a_.rare_count == 0) return 0;
  const uint64_t packed = PackChar(bytes, size);
  const rare_char_t *end = a_.rare + a_.rare_count;
  const rare_char_t *found = std::lower_bound(
      a_.rare, end, packed, [](const rare_char_t &c, uint64_t p) { return c.packed < p; });
  return found != end && found->packed == packed ? found->id : 0;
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

const char *trie_t::Validate(const trie_arrays_t &a) noexcept {
  if (a.node_count == 0 || a.node_count > kIdMask || a.nodes == nullptr || a.entries == nullptr ||
      a.root == nullptr || a.ids1 == nullptr || a.ids2 == nullptr || a.keys == nullptr ||
      a.key_bytes == 0 || a.keys[a.key_bytes - 1] != '\0') {
    return "a trie lacks a table";
  }
  // Each node's run of children lies after it and inside the array, and
  // the runs follow one another.
  for (uint32_t n = 0; n < a.node_count; ++n) {
    if (a.nodes[n].first <= n || a.nodes[n].first > a.nodes[n + 1].first ||
        a.nodes[n + 1].first > a.node_count) {
      return "a node's children are out of range";
    }
    if ((a.nodes[n].id & kHasEntry) != 0 &&
        uint64_t{a.entries[n].text} + a.entries[n].size >= a.key_bytes) {
      return "an entry's key is out of range";
    }
  }
  // The root's table names its children, each by its own id.
  for (uint32_t id = 0; id <= a.alphabet; ++id) {
    const uint32_t child = a.root[id];
    if (child == kNone) continue;
    if (child < a.nodes[0].first || child >= a.nodes[1].first ||
        (a.nodes[child].id & kIdMask) != id) {
      return "a root child is out of range";
    }
  }
  // Each id stands for one character, so the bytes of the text that reach
  // a node are its depth in bytes, whatever way the walk went.
  std::vector<uint8_t> char_bytes;
  try {
    char_bytes.assign(size_t{a.alphabet} + 1, 0);
  } catch (const std::bad_alloc &) {
    return "out of memory";
  }
  auto give = [&char_bytes](uint32_t id, unsigned bytes) {
    if (id == 0) return true;
    if (char_bytes[id] != 0) return false;
    char_bytes[id] = static_cast<uint8_t>(bytes);
    return true;
  };
  auto give_all = [&](const auto *ids, size_t count, unsigned bytes) {
    for (size_t i = 0; i < count; ++i) {
      if (ids[i] > a.alphabet || !give(ids[i], bytes)) return false;
    }
    return true;
  };
  if (!give_all(a.ids1, kIds1, 1) || !give_all(a.ids2, kIds2, 2) ||
      (a.ids3 != nullptr && !give_all(a.ids3, kIds3, 3))) {
    return "a character id is out of range or given twice";
  }
  for (uint32_t r = 0; r < a.rare_count; ++r) {
    const uint64_t packed = a.rare[r].packed;
    unsigned bytes = 0;
    while (bytes < 8 && ((packed >> (8 * bytes)) & 0xFF) != 0) ++bytes;
    if (bytes == 0 || (bytes < 8 && (packed >> (8 * bytes)) != 0)) {
      return "a rare character holds a NUL";
    }
    if (a.rare[r].id > a.alphabet || !give(a.rare[r].id, bytes)) {
      return "a character id is out of range or given twice";
    }
    if (r > 0 && a.rare[r - 1].packed >= a.rare[r].packed) {
      return "the rare characters are not sorted";
    }
  }
  // Every entry's length byte is friso's for a key of its node's depth: a
  // word taken from the text never runs past what matched.  The children
  // lie after their parent, so one pass in order gives every depth.
  std::vector<uint32_t> depth;
  try {
    depth.assign(a.node_count, 0);
  } catch (const std::bad_alloc &) {
    return "out of memory";
  }
  for (uint32_t n = 0; n < a.node_count; ++n) {
    for (uint32_t child = a.nodes[n].first; child < a.nodes[n + 1].first; ++child) {
      const uint32_t id = a.nodes[child].id & kIdMask;
      if (id == 0 || id > a.alphabet || char_bytes[id] == 0) {
        return "a node's character has no id";
      }
      if (child > a.nodes[n].first && (a.nodes[child - 1].id & kIdMask) >= id) {
        return "a node's children are not in order";
      }
      if (depth[n] > UINT32_MAX - 8) return "a node lies too deep";
      depth[child] = depth[n] + char_bytes[id];
    }
    if ((a.nodes[n].id & kHasEntry) == 0) continue;
    const entry_t &entry = a.entries[n];
    if (entry.size == 0 || entry.size != depth[n] || entry.length != (entry.size & 0xFFu)) {
      return "an entry does not match its node";
    }
  }
  return nullptr;
}

size_t trie_t::MemoryBytes() const noexcept {
  return (size_t{a_.node_count} + 1) * sizeof(node_t) + size_t{a_.node_count} * sizeof(entry_t) +
         (size_t{a_.alphabet} + 1) * sizeof(uint32_t) + a_.key_bytes +
         (kIds1 + kIds2) * sizeof(uint32_t) + (a_.ids3 != nullptr ? kIds3 : 0) * sizeof(uint16_t) +
         size_t{a_.rare_count} * sizeof(rare_char_t) + narrow_ids_.size() * sizeof(uint16_t);
}

}  // namespace kavri_fast
