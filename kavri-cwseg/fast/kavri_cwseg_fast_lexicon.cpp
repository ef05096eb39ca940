// The compiled lexicon: friso's hash tables as character tries.
#include "kavri_cwseg_fast_lexicon.h"

#include <cmath>
#include <cstring>
#include <new>

namespace kavri_fast {

bool trie_t::AddTable(const friso_hash_cdt &table) {
  try {
    for (uint_t bucket = 0; bucket < table.length; ++bucket) {
      for (const friso_hash_entry *e = table.table[bucket]; e != nullptr; e = e->_next) {
        if (e->_key == nullptr || e->_val == nullptr) continue;
        if (!Insert(e->_key, *static_cast<const lex_entry_cdt *>(e->_val))) return false;
      }
    }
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

bool trie_t::Insert(const char *key, const lex_entry_cdt &entry) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(key);
  const size_t size = std::strlen(key);
  if (size == 0) return true;  // never looked up: friso's look-ups are of whole characters
  uint32_t node = kRoot;
  for (size_t at = 0; at < size;) {
    size_t run = LeadBytes(p[at]);
    if (run > size - at) run = size - at;
    const uint32_t code = run <= 3 ? CharCode(p + at, run) : InternLong(p + at, run);
    const uint64_t edge = (uint64_t{node} << 32) | code;
    const auto found = building_.find(edge);
    if (found != building_.end()) {
      node = found->second;
    } else {
      const uint32_t child = static_cast<uint32_t>(entry_of_.size());
      entry_of_.push_back(0);
      building_.emplace(edge, child);
      node = child;
    }
    at += run;
  }
  entry_t compiled;
  compiled.word = key;
  compiled.length = entry.length;
  compiled.log_frequency = static_cast<float>(std::log(static_cast<float>(entry.fre)));
  entry_of_[node] = static_cast<uint32_t>(entries_.size());
  entries_.push_back(compiled);
  return true;
}

bool trie_t::Seal() {
  try {
    size_t capacity = 16;
    while (capacity < building_.size() + building_.size() / 3 + 1) capacity *= 2;
    keys_.assign(capacity, 0);
    children_.assign(capacity, 0);
    mask_ = capacity - 1;
    shift_ = 64;
    for (size_t c = capacity; c > 1; c >>= 1) --shift_;
    for (const auto &edge : building_) {
      size_t slot = Slot(edge.first);
      while (keys_[slot] != 0) slot = (slot + 1) & mask_;
      keys_[slot] = edge.first;
      children_[slot] = edge.second;
    }
    std::unordered_map<uint64_t, uint32_t>().swap(building_);
    entry_of_.shrink_to_fit();
    entries_.shrink_to_fit();
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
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
  return keys_.capacity() * sizeof(uint64_t) + children_.capacity() * sizeof(uint32_t) +
         entry_of_.capacity() * sizeof(uint32_t) + entries_.capacity() * sizeof(entry_t) +
         long_chars_.size() * 32;
}

}  // namespace kavri_fast
