// Reading the input: files or standard input, the encoding and its
// byte-order mark, and the cutting into pieces.
#ifndef CWSEG_INPUT_H
#define CWSEG_INPUT_H

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "options.h"

namespace cwseg {

// UTF-16 code units in the machine's byte order.
using utf16_t = std::vector<uint16_t>;

// One piece of text, UTF-8 bytes or UTF-16 units, never empty and never
// starting with a byte-order mark.
using piece_text_t = std::variant<std::string, utf16_t>;

struct piece_t {
  std::string source;  // the file name, or "(standard input)"
  uint64_t line = 0;   // with --lines the line's number from 1, else 0
  piece_text_t text;
};

struct file_pieces_t {
  std::string source;           // the name that labels and messages use
  std::vector<piece_t> pieces;  // empty for an empty input
  std::string error;            // why the file cannot be used; empty if it can
};

// The pieces of one file ("-" for standard input).  With `lines` every
// line, its terminator (LF or CR LF) removed, is a piece; empty lines are
// skipped.
file_pieces_t ReadPieces(const std::string &name, input_encoding from, bool lines);

// "name" or "name:line", as messages and labels show a piece.
std::string Label(const piece_t &piece);

}  // namespace cwseg

#endif  // CWSEG_INPUT_H
