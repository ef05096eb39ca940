// Summing frequency tables.
#include "frequencies.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

namespace cwseg {

size_t frequency_sum_t::PartitionOf(std::string_view word) {
  // The high bits: the tables pick their buckets by the low ones.
  return (std::hash<std::string_view>{}(word) >> 40) % kPartitions;
}

void frequency_sum_t::AddEntry(table_t &entries, std::string text, const entry_t &theirs) {
  auto [entry, inserted] = entries.try_emplace(std::move(text), theirs);
  if (inserted) return;
  entry_t &ours = entry->second;
  ours.freq += theirs.freq;
  if (theirs.order < ours.order) {
    ours.order = theirs.order;
    ours.pos = theirs.pos;
  }
}

void frequency_sum_t::Add(const segmented_t &result, uint64_t order, uint64_t pieces) {
  pieces_.fetch_add(pieces, std::memory_order_relaxed);
  const std::vector<word_t> &words = result.words;
  // The words by partition (a counting sort of their indices), so that each
  // partition's lock is taken once.
  std::array<uint32_t, kPartitions + 1> starts{};
  std::vector<uint8_t> partition(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    partition[i] = static_cast<uint8_t>(PartitionOf(result.Text(words[i])));
    ++starts[partition[i] + 1];
  }
  for (size_t p = 0; p < kPartitions; ++p) starts[p + 1] += starts[p];
  std::array<uint32_t, kPartitions> next{};
  std::copy(starts.begin(), starts.end() - 1, next.begin());
  std::vector<uint32_t> by_partition(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    by_partition[next[partition[i]]++] = static_cast<uint32_t>(i);
  }

  for (size_t p = 0; p < kPartitions; ++p) {
    if (starts[p] == starts[p + 1]) continue;
    const std::lock_guard<std::mutex> guard(partitions_[p].lock);
    for (uint32_t k = starts[p]; k < starts[p + 1]; ++k) {
      const word_t &word = words[by_partition[k]];
      AddEntry(partitions_[p].entries, std::string(result.Text(word)),
               entry_t{word.freq, order, word.pos});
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
      table_t &ours = partitions_[p].entries;
      for (frequency_sum_t *other : others) {
        table_t &theirs = other->partitions_[p].entries;
        if (ours.empty()) {
          ours.swap(theirs);
          continue;
        }
        for (const auto &[text, entry] : theirs) AddEntry(ours, text, entry);
        theirs.clear();
      }
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < std::min<size_t>(threads, kPartitions); ++t) helpers.emplace_back(merge);
  merge();
  for (std::thread &helper : helpers) helper.join();
}

segmented_t frequency_sum_t::Result() const {
  std::vector<const std::pair<const std::string, entry_t> *> sorted;
  for (const partition_t &partition : partitions_) {
    for (const auto &entry : partition.entries) sorted.push_back(&entry);
  }
  // std::string compares its bytes as unsigned values, as the library
  // orders its words.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto *a, const auto *b) { return a->first < b->first; });
  segmented_t sum;
  sum.words.reserve(sorted.size());
  for (const auto *entry : sorted) {
    const auto &[text, counted] = *entry;
    sum.Add(text, counted.pos, counted.freq);
    sum.max_freq = std::max(sum.max_freq, counted.freq);
    sum.sum_freq += counted.freq;
  }
  return sum;
}

}  // namespace cwseg
