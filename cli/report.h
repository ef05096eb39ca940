// Writing the results: text, tab-separated values or JSON, always UTF-8.
#ifndef CWSEG_REPORT_H
#define CWSEG_REPORT_H

#include <cstdio>
#include <memory>

#include "input.h"
#include "options.h"
#include "segmenter.h"

namespace cwseg {

class report_t {
 public:
  virtual ~report_t() = default;
  virtual void Begin() {}
  // One segmented piece; frequencies come in the library's order.
  virtual void Piece(const piece_t &piece, const segmented_t &result) = 0;
  virtual void End() {}
};

struct report_shape_t {
  output_format format = output_format::text;
  bool raw = false;       // words in order rather than frequencies
  bool labelled = false;  // say which piece each result is (several pieces)
  bool lines = false;     // pieces are lines: labels carry line numbers
};

std::unique_ptr<report_t> MakeReport(const report_shape_t &shape, std::FILE *out);

}  // namespace cwseg

#endif  // CWSEG_REPORT_H
