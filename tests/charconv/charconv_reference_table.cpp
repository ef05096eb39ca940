// The reference where neither ICU nor iconv exists: the codec written from
// the Unicode standard (table_codec.h).

#include "charconv_reference.h"
#include "table_codec.h"

namespace reference {

const char *const kName = "the Table 3-7 codec";

std::optional<Units> to_unicode(const std::string &utf8, Mode mode) {
  return table_codec::to_unicode(utf8, mode == Mode::kReplace);
}

std::optional<std::string> to_utf8(const Units &units, Mode mode) {
  return table_codec::to_utf8(units, mode == Mode::kReplace);
}

std::vector<Piece> utf8_pieces(const std::string &utf8) {
  std::vector<Piece> pieces;
  for (const auto &piece : table_codec::utf8_pieces(utf8)) {
    pieces.push_back({piece.length, piece.well_formed});
  }
  return pieces;
}

}  // namespace reference
