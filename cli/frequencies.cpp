// Summing frequency tables.
#include "frequencies.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cwseg {

void frequency_sum_t::Add(const segmented_t &result, uint64_t order, uint64_t pieces) {
  pieces_ += pieces;
  for (const word_t &word : result.words) {
    entry_t &entry =
        entries_.try_emplace(std::string(result.Text(word)), entry_t{0, order, word.pos})
            .first->second;
    entry.freq += word.freq;
    if (order < entry.order) {
      entry.order = order;
      entry.pos = word.pos;
    }
  }
}

void frequency_sum_t::Merge(frequency_sum_t &&other) {
  pieces_ += other.pieces_;
  for (auto &[text, theirs] : other.entries_) {
    auto [entry, inserted] = entries_.try_emplace(text, theirs);
    if (inserted) continue;
    entry_t &ours = entry->second;
    ours.freq += theirs.freq;
    if (theirs.order < ours.order) {
      ours.order = theirs.order;
      ours.pos = theirs.pos;
    }
  }
  other.entries_.clear();
}

segmented_t frequency_sum_t::Result() const {
  std::vector<const std::pair<const std::string, entry_t> *> sorted;
  sorted.reserve(entries_.size());
  for (const auto &entry : entries_) sorted.push_back(&entry);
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
