// Frequency tables summed from several results: the parts of a file that
// was cut for several threads, and --total over every piece.  The sum does
// not depend on the order in which results are added, so it is the same on
// any number of threads.
//
// The words are spread over partitions by a hash of their bytes, each with
// a lock of its own: the workers that segment the parts of one file add to
// its sum themselves, holding one partition's lock at a time, so that no
// thread has to add everything up after them, and sums of the same shape
// merge partition by partition on several threads at once.
#ifndef CWSEG_FREQUENCIES_H
#define CWSEG_FREQUENCIES_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "segmenter.h"

namespace cwseg {

class frequency_sum_t {
 public:
  frequency_sum_t() = default;
  frequency_sum_t(const frequency_sum_t &) = delete;
  frequency_sum_t &operator=(const frequency_sum_t &) = delete;

  // Adds a frequency result; `order` places it in the input (earlier
  // results have smaller values), and `pieces` is the number of pieces it
  // counts for (0 for a further part of a piece).  A word keeps the
  // part-of-speech byte of the earliest result that has it, as the library
  // keeps that of a word's first occurrence in one piece.  Safe on several
  // threads at once.
  void Add(const segmented_t &result, uint64_t order, uint64_t pieces);

  // Adds everything that each of `others` summed, and empties them; on up
  // to `threads` threads, each merging partitions of its own.  Nothing else
  // may use this sum or the others meanwhile.
  void MergeAll(const std::vector<frequency_sum_t *> &others, unsigned threads);

  // The sum, shaped like one piece's result: every word once, in ascending
  // byte order, with the largest frequency and the sum of all.  Once every
  // Add has returned.
  segmented_t Result() const;

  uint64_t Pieces() const { return pieces_.load(std::memory_order_relaxed); }

 private:
  struct entry_t {
    uint64_t freq = 0;
    uint64_t order = 0;  // of the piece whose `pos` this is
    uint32_t pos = 0;
  };
  using table_t = std::unordered_map<std::string, entry_t>;
  struct partition_t {
    std::mutex lock;
    table_t entries;
  };
  // Enough for the workers of a machine to seldom meet at one lock.
  static constexpr size_t kPartitions = 64;

  static size_t PartitionOf(std::string_view word);
  static void AddEntry(table_t &entries, std::string text, const entry_t &theirs);

  std::array<partition_t, kPartitions> partitions_;
  std::atomic<uint64_t> pieces_{0};
};

}  // namespace cwseg

#endif  // CWSEG_FREQUENCIES_H
