// Summing frequency tables.
#include "frequencies.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace cwseg {

namespace {

// A word of up to 16 bytes as two numbers and its length, which tell it
// apart from every other such word: its first and last 8 bytes (4 bytes
// when shorter; for up to 3, the first, middle and last byte).
struct word_key_t {
  uint64_t head = 0;
  uint64_t tail = 0;
};

word_key_t KeyOf(const char *bytes, size_t n) {
  word_key_t key;
  if (n >= 8) {
    std::memcpy(&key.head, bytes, 8);
    std::memcpy(&key.tail, bytes + n - 8, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, bytes, 4);
    std::memcpy(&tail, bytes + n - 4, 4);
    key.head = head;
    key.tail = tail;
  } else if (n > 0) {
    key.head = static_cast<unsigned char>(bytes[0]) |
               static_cast<uint64_t>(static_cast<unsigned char>(bytes[n / 2])) << 8 |
               static_cast<uint64_t>(static_cast<unsigned char>(bytes[n - 1])) << 16;
  }
  return key;
}

// splitmix64's finaliser: every bit of the input moves the top bits and the
// low ones alike.
uint64_t Mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A word's first 8 bytes, the first one highest, zeros after a shorter
// word: numbers that order as the bytes do, and, for words that hold no
// NUL, equal only when the words are or when both go on beyond 8 bytes.
uint64_t OrderKey(std::string_view word) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    const uint64_t byte = i < word.size() ? static_cast<unsigned char>(word[i]) : 0;
    key = key << 8 | byte;
  }
  return key;
}

}  // namespace

uint64_t word_counts_t::Hash(std::string_view word) {
  // Most words are short: hashed in place, without a call.
  if (word.size() > 16) return Mix(std::hash<std::string_view>{}(word));
  const word_key_t key = KeyOf(word.data(), word.size());
  return Mix(key.head * 0x9E3779B97F4A7C15ull + key.tail * 0xC2B2AE3D27D4EB4Full + word.size());
}

void word_counts_t::Add(std::string_view word, uint64_t hash, uint64_t freq, uint64_t order,
                        uint32_t pos) {
  if (2 * (entries_.size() + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    if (slots_[at] == 0) {
      slots_[at] = static_cast<uint32_t>(entries_.size() + 1);
      entries_.push_back(
          entry_t{hash, bytes_.size(), static_cast<uint32_t>(word.size()), pos, freq, order});
      bytes_.append(word);
      return;
    }
    entry_t &entry = entries_[slots_[at] - 1];
    if (entry.hash != hash || entry.size != word.size() ||
        !SameBytes(bytes_.data() + entry.at, word.data(), word.size())) {
      continue;
    }
    entry.freq += freq;
    if (order < entry.order) {
      entry.order = order;
      entry.pos = pos;
    }
    return;
  }
}

void word_counts_t::Clear() {
  bytes_.clear();
  entries_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

void word_counts_t::Grow() {
  slots_.assign(std::max<size_t>(64, 2 * slots_.size()), 0);
  const size_t mask = slots_.size() - 1;
  for (size_t e = 0; e < entries_.size(); ++e) {
    size_t at = entries_[e].hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<uint32_t>(e + 1);
  }
}

template <class Text, class HashOf, class Freq, class Pos>
void frequency_sum_t::AddWords(size_t count, uint64_t order, Text text, HashOf hash, Freq freq,
                               Pos pos) {
  // The words by partition (a counting sort of their indices), so that each
  // partition's lock is taken once.
  std::array<uint32_t, kPartitions + 1> starts{};
  for (size_t i = 0; i < count; ++i) ++starts[PartitionOf(hash(i)) + 1];
  for (size_t p = 0; p < kPartitions; ++p) starts[p + 1] += starts[p];
  std::array<uint32_t, kPartitions> next{};
  std::copy(starts.begin(), starts.end() - 1, next.begin());
  std::vector<uint32_t> by_partition(count);
  for (size_t i = 0; i < count; ++i) {
    by_partition[next[PartitionOf(hash(i))]++] = static_cast<uint32_t>(i);
  }

  for (size_t p = 0; p < kPartitions; ++p) {
    if (starts[p] == starts[p + 1]) continue;
    const std::lock_guard<std::mutex> guard(partitions_[p].lock);
    for (uint32_t k = starts[p]; k < starts[p + 1]; ++k) {
      const uint32_t i = by_partition[k];
      partitions_[p].table.Add(text(i), hash(i), freq(i), order, pos(i));
    }
  }
}

void frequency_sum_t::Add(const segmented_t &result, uint64_t order, uint64_t pieces) {
  pieces_.fetch_add(pieces, std::memory_order_relaxed);
  const std::vector<word_t> &words = result.words;
  std::vector<uint64_t> hashes(words.size());
  for (size_t i = 0; i < words.size(); ++i) hashes[i] = word_counts_t::Hash(result.Text(words[i]));
  AddWords(
      words.size(), order, [&](size_t i) { return result.Text(words[i]); },
      [&](size_t i) { return hashes[i]; }, [&](size_t i) { return words[i].freq; },
      [&](size_t i) { return words[i].pos; });
}

void frequency_sum_t::Add(const word_counts_t &counts, uint64_t order, uint64_t pieces) {
  pieces_.fetch_add(pieces, std::memory_order_relaxed);
  const std::vector<word_counts_t::entry_t> &entries = counts.Entries();
  AddWords(
      entries.size(), order, [&](size_t i) { return counts.Text(entries[i]); },
      [&](size_t i) { return entries[i].hash; }, [&](size_t i) { return entries[i].freq; },
      [&](size_t i) { return entries[i].pos; });
}

void frequency_sum_t::MergeAll(const std::vector<frequency_sum_t *> &others, unsigned threads) {
  for (frequency_sum_t *other : others) {
    pieces_.fetch_add(other->pieces_.exchange(0, std::memory_order_relaxed),
                      std::memory_order_relaxed);
  }
  std::atomic<size_t> next_partition{0};
  auto merge = [&] {
    for (size_t p; (p = next_partition.fetch_add(1, std::memory_order_relaxed)) < kPartitions;) {
      word_counts_t &ours = partitions_[p].table;
      for (frequency_sum_t *other : others) {
        word_counts_t &theirs = other->partitions_[p].table;
        if (ours.Empty()) {
          std::swap(ours, theirs);
          continue;
        }
        for (const word_counts_t::entry_t &entry : theirs.Entries()) {
          ours.Add(theirs.Text(entry), entry.hash, entry.freq, entry.order, entry.pos);
        }
        theirs = word_counts_t{};
      }
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < std::min<size_t>(threads, kPartitions); ++t) helpers.emplace_back(merge);
  merge();
  for (std::thread &helper : helpers) helper.join();
}

segmented_t frequency_sum_t::Result() const {
  struct counted_t {
    uint64_t key;  // the first 8 bytes, as a number that orders them as bytes
    std::string_view text;
    const word_counts_t::entry_t *entry;
  };
  std::vector<counted_t> sorted;
  size_t bytes = 0;
  for (const partition_t &partition : partitions_) {
    for (const word_counts_t::entry_t &entry : partition.table.Entries()) {
      const std::string_view text = partition.table.Text(entry);
      sorted.push_back(counted_t{OrderKey(text), text, &entry});
      bytes += text.size();
    }
  }
  // std::string_view compares its bytes as unsigned values, as the library
  // orders its words; the keys decide most pairs without reading them (a
  // file's 14,000 words: 3.2 against 3.5 to 4.4 ms, most of it reading the
  // entries that other threads wrote).
  std::sort(sorted.begin(), sorted.end(), [](const counted_t &a, const counted_t &b) {
    return a.key != b.key ? a.key < b.key : a.text < b.text;
  });
  segmented_t sum;
  sum.words.reserve(sorted.size());
  sum.text.reserve(bytes);
  for (const counted_t &counted : sorted) {
    sum.Add(counted.text, counted.entry->pos, counted.entry->freq);
    sum.max_freq = std::max(sum.max_freq, counted.entry->freq);
    sum.sum_freq += counted.entry->freq;
  }
  return sum;
}

}  // namespace cwseg
