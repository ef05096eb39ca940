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
#include <vector>

#include "segmenter.h"

namespace cwseg {

// Words, each once, with their counts: open addressing over the entries,
// the words' bytes in one block, so that a look-up allocates nothing and
// compares a word only when its hash agrees.  Clear keeps the room, so a
// table that counts text after text seldom allocates.
class word_counts_t {
 public:
  struct entry_t {
    uint64_t hash = 0;
    size_t at = 0;  // the word: bytes [at, at + size) of `bytes`
    uint32_t size = 0;
    uint32_t pos = 0;
    uint64_t freq = 0;
    uint64_t order = 0;  // of the result whose `pos` this is
  };

  static uint64_t Hash(std::string_view word);

  // Adds `freq` to the word's entry, made if it is new; the earlier
  // `order` keeps its `pos` (the first one added among equals).
  void Add(std::string_view word, uint64_t hash, uint64_t freq, uint64_t order, uint32_t pos);
  void Clear();

  const std::vector<entry_t> &Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  std::string_view Text(const entry_t &entry) const {
    return {bytes_.data() + entry.at, entry.size};
  }

 private:
  void Grow();

  std::string bytes_;
  std::vector<entry_t> entries_;
  std::vector<uint32_t> slots_;  // an entry's index + 1, or 0; a power of two
};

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
  // The same for the words that `counts` counted.
  void Add(const word_counts_t &counts, uint64_t order, uint64_t pieces);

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
  struct partition_t {
    std::mutex lock;
    word_counts_t table;
  };
  // Enough for the workers of a machine to seldom meet at one lock.
  static constexpr size_t kPartitions = 64;

  // Adds `count` words, word i being `text(i)` with `hash(i)`, `freq(i)`
  // and `pos(i)`, each partition's under its lock once.
  template <class Text, class HashOf, class Freq, class Pos>
  void AddWords(size_t count, uint64_t order, Text text, HashOf hash, Freq freq, Pos pos);

  // The top 6 bits: the tables place the entries by the low ones.
  static size_t PartitionOf(uint64_t hash) { return hash >> 58; }
  static_assert(kPartitions == 64, "PartitionOf gives 6 bits");

  std::array<partition_t, kPartitions> partitions_;
  std::atomic<uint64_t> pieces_{0};
};

}  // namespace cwseg

#endif  // CWSEG_FREQUENCIES_H
