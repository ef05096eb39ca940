// Summing frequency tables.
#include "frequencies.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

namespace cwseg {

uint64_t frequency_sum_t::Hash(std::string_view word) {
  const uint64_t hash = std::hash<std::string_view>{}(word);
  // Mixed, so that the top bits and the low ones are both worth using.
  return (hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ull;
}

void frequency_sum_t::table_t::Add(std::string_view word, uint64_t hash, uint64_t freq,
                                   uint64_t order, uint32_t pos) {
  if (2 * (entries.size() + 1) > slots.size()) Grow();
  const size_t mask = slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    if (slots[at] == 0) {
      slots[at] = static_cast<uint32_t>(entries.size() + 1);
      entries.push_back(
          entry_t{hash, bytes.size(), static_cast<uint32_t>(word.size()), pos, freq, order});
      bytes.append(word);
      return;
    }
    entry_t &entry = entries[slots[at] - 1];
    if (entry.hash != hash || Text(entry) != word) continue;
    entry.freq += freq;
    if (order < entry.order) {
      entry.order = order;
      entry.pos = pos;
    }
    return;
  }
}

void frequency_sum_t::table_t::Grow() {
  slots.assign(std::max<size_t>(64, 2 * slots.size()), 0);
  const size_t mask = slots.size() - 1;
  for (size_t e = 0; e < entries.size(); ++e) {
    size_t at = entries[e].hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = static_cast<uint32_t>(e + 1);
  }
}

void frequency_sum_t::Add(const segmented_t &result, uint64_t order, uint64_t pieces) {
  pieces_.fetch_add(pieces, std::memory_order_relaxed);
  const std::vector<word_t> &words = result.words;
  // The words by partition (a counting sort of their indices), so that each
  // partition's lock is taken once.
  std::vector<uint64_t> hashes(words.size());
  std::array<uint32_t, kPartitions + 1> starts{};
  for (size_t i = 0; i < words.size(); ++i) {
    hashes[i] = Hash(result.Text(words[i]));
    ++starts[PartitionOf(hashes[i]) + 1];
  }
  for (size_t p = 0; p < kPartitions; ++p) starts[p + 1] += starts[p];
  std::array<uint32_t, kPartitions> next{};
  std::copy(starts.begin(), starts.end() - 1, next.begin());
  std::vector<uint32_t> by_partition(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    by_partition[next[PartitionOf(hashes[i])]++] = static_cast<uint32_t>(i);
  }

  for (size_t p = 0; p < kPartitions; ++p) {
    if (starts[p] == starts[p + 1]) continue;
    const std::lock_guard<std::mutex> guard(partitions_[p].lock);
    for (uint32_t k = starts[p]; k < starts[p + 1]; ++k) {
      const uint32_t i = by_partition[k];
      const word_t &word = words[i];
      partitions_[p].table.Add(result.Text(word), hashes[i], word.freq, order, word.pos);
    }
  }
}

void frequency_sum_t::MergeAll(const std::vector<frequency_sum_t *> &others, unsigned threads) {
  for (frequency_sum_t *other : others) {
    pieces_.fetch_add(other->pieces_.exchange(0, std::memory_order_relaxed),
                      std::memory_order_relaxed);
  }
  std::atomic<size_t> next_partition{0};
  auto merge = [&] {
    for (size_t p; (p = next_partition.fetch_add(1, std::memory_order_relaxed)) < kPartitions;) {
      table_t &ours = partitions_[p].table;
      for (frequency_sum_t *other : others) {
        table_t &theirs = other->partitions_[p].table;
        if (ours.entries.empty()) {
          std::swap(ours, theirs);
          continue;
        }
        for (const entry_t &entry : theirs.entries) {
          ours.Add(theirs.Text(entry), entry.hash, entry.freq, entry.order, entry.pos);
        }
        theirs = table_t{};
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
    std::string_view text;
    const entry_t *entry;
  };
  std::vector<counted_t> sorted;
  for (const partition_t &partition : partitions_) {
    for (const entry_t &entry : partition.table.entries) {
      sorted.push_back(counted_t{partition.table.Text(entry), &entry});
    }
  }
  // std::string_view compares its bytes as unsigned values, as the library
  // orders its words.
  std::sort(sorted.begin(), sorted.end(),
            [](const counted_t &a, const counted_t &b) { return a.text < b.text; });
  segmented_t sum;
  sum.words.reserve(sorted.size());
  for (const counted_t &counted : sorted) {
    sum.Add(counted.text, counted.entry->pos, counted.entry->freq);
    sum.max_freq = std::max(sum.max_freq, counted.entry->freq);
    sum.sum_freq += counted.entry->freq;
  }
  return sum;
}

}  // namespace cwseg
