// Frequency tables summed from several results: the parts of a file that
// was cut for several threads, and --total over every piece.  The sum does
// not depend on the order in which results are added, so it is the same on
// any number of threads.
#ifndef CWSEG_FREQUENCIES_H
#define CWSEG_FREQUENCIES_H

#include <cstdint>
#include <string>
#include <unordered_map>

#include "segmenter.h"

namespace cwseg {

class frequency_sum_t {
 public:
  // Adds a frequency result; `order` places it in the input (earlier
  // results have smaller values), and `pieces` is the number of pieces it
  // counts for (0 for a further part of a piece).  A word keeps the
  // part-of-speech byte of the earliest result that has it, as the library
  // keeps that of a word's first occurrence in one piece.
  void Add(const segmented_t &result, uint64_t order, uint64_t pieces);

  // Adds everything that `other` summed.
  void Merge(frequency_sum_t &&other);

  // The sum, shaped like one piece's result: every word once, in ascending
  // byte order, with the largest frequency and the sum of all.
  segmented_t Result() const;

  uint64_t Pieces() const { return pieces_; }

 private:
  struct entry_t {
    uint64_t freq = 0;
    uint64_t order = 0;  // of the piece whose `pos` this is
    uint32_t pos = 0;
  };
  std::unordered_map<std::string, entry_t> entries_;
  uint64_t pieces_ = 0;
};

}  // namespace cwseg

#endif  // CWSEG_FREQUENCIES_H
