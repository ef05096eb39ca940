// What a conversion must give, from a source that shares no code with the
// converter under test.  The build picks the source, one file per platform:
//   charconv_reference_icu.cpp    glibc's iconv (strict) and one ICU call over
//                                 the whole input (replacing, and the pieces):
//                                 the Linux truth;
//   charconv_reference_table.cpp  table_codec.h, written from the Unicode
//                                 standard, where there is neither (Windows);
//                                 table_codec_test holds it to the Linux truth.
#ifndef KAVRI_TESTS_CHARCONV_REFERENCE_H
#define KAVRI_TESTS_CHARCONV_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reference {

using Units = std::vector<uint16_t>;

enum class Mode { kStrict, kReplace };

// Names the source in failure messages.
extern const char *const kName;

// UTF-8 to UTF-16 and back.  Strict: nothing for ill-formed input.
// Replacing: one U+FFFD for each maximal ill-formed subpart or lone surrogate.
std::optional<Units> to_unicode(const std::string &utf8, Mode mode);
std::optional<std::string> to_utf8(const Units &units, Mode mode);

// UTF-8 cut into what one character or one U+FFFD stands for, in order.
struct Piece {
  std::size_t length;
  bool well_formed;
  bool operator==(const Piece &other) const {
    return length == other.length && well_formed == other.well_formed;
  }
};
std::vector<Piece> utf8_pieces(const std::string &utf8);

}  // namespace reference

#endif  // KAVRI_TESTS_CHARCONV_REFERENCE_H
