// Summing frequency tables.
#include "frequencies.h"

#include <algorithm>

namespace cwseg {

void frequency_sum_t::Add(const segmented_t &result, uint64_t order, uint64_t pieces) {
  pieces_ += pieces;
  for (const word_t &word : result.words) {
    entry_t &entry = entries_.try_emplace(word.text, entry_t{0, order, word.pos}).first->second;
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
  segmented_t sum;
  sum.words.reserve(entries_.size());
  for (const auto &[text, entry] : entries_) {
    sum.words.push_back(word_t{text, entry.pos, entry.freq});
    sum.max_freq = std::max(sum.max_freq, entry.freq);
    sum.sum_freq += entry.freq;
  }
  // std::string compares its bytes as unsigned values, as the library
  // orders its words.
  std::sort(sum.words.begin(), sum.words.end(),
            [](const word_t &a, const word_t &b) { return a.text < b.text; });
  return sum;
}

}  // namespace cwseg
