// Writing the results: text, tab-separated values, JSON, JSON lines or the
// segmented text itself, always UTF-8.  A report renders; the writer
// (writer.h) puts the rendered pieces in order on the output.
#ifndef CWSEG_REPORT_H
#define CWSEG_REPORT_H

#include <cstdint>
#include <memory>
#include <string>

#include "options.h"
#include "segmenter.h"
#include "text.h"

namespace cwseg {

struct report_shape_t {
  output_format format = output_format::text;
  bool raw = false;             // words in order rather than frequencies
  bool labelled = false;        // say which piece each result is (several pieces)
  bool lines = false;           // pieces are lines: labels carry line numbers
  bool total = false;           // one table for all pieces, written at the end
  bool offsets = false;         // raw words with their start and end bytes
  std::string delimiter = " ";  // between the words of a words line
};

// Every rendering call is const and may run on several threads at once.
class report_t {
 public:
  virtual ~report_t() = default;

  // What comes before the first piece, and after the last of `pieces`.
  virtual std::string Begin() const { return {}; }
  virtual std::string End(uint64_t /*pieces*/) const { return {}; }

  // Appends one segmented piece to `out`, without what goes between two
  // pieces; raw words in text order, frequencies in the library's order.
  virtual void Piece(const piece_t &piece, const segmented_t &result, std::string &out) const = 0;

  // Whether a raw piece may be rendered from the library's items as they
  // come (PieceItems, run by run, then EndItems), with no copy of its words
  // in between.  Only the words format, whose output is the words alone.
  virtual bool TakesItems() const { return false; }
  // Appends the words of one run of a piece; `first`: no word of the piece
  // came before them.
  virtual void PieceItems(const kavri_cwseg_rawword_t * /*items*/, uint64_t /*count*/,
                          bool /*first*/, std::string & /*out*/) const {}
  // Completes a piece rendered by PieceItems (also one with no word).
  virtual void EndItems(std::string & /*out*/) const {}

  // What goes between two pieces.
  virtual std::string Between() const { return {}; }

  // Whether an empty line is a piece of its own (its words: none), and what
  // stands for a piece that could not be segmented: only the words format,
  // whose output keeps in step with its input line by line, has either.
  virtual bool KeepsEmptyLines() const { return false; }
  virtual std::string Refused(const piece_t & /*piece*/) const { return {}; }

  // The --total table, summed over `pieces` pieces.
  virtual std::string Total(const segmented_t &sum, uint64_t pieces) const = 0;
};

std::unique_ptr<report_t> MakeReport(const report_shape_t &shape);

}  // namespace cwseg

#endif  // CWSEG_REPORT_H
