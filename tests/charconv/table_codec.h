// A UTF-8 / UTF-16 codec written straight from the Unicode standard, chapter 3:
// Table 3-7 (well-formed UTF-8 byte sequences) as data, and "U+FFFD
// substitution of maximal subparts" for the replacing mode.  Slow and plain,
// and sharing no code with the converter: it is the reference where neither
// ICU nor iconv exists (Windows), and table_codec_test checks it against both
// on Linux.
#ifndef KAVRI_TESTS_CHARCONV_TABLE_CODEC_H
#define KAVRI_TESTS_CHARCONV_TABLE_CODEC_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../support/test_codec.h"

namespace table_codec {

using Units = std::vector<uint16_t>;

// One row of Table 3-7: the range of each byte of one kind of sequence.
struct Row {
  std::size_t length;
  unsigned char min[4];
  unsigned char max[4];
};

// clang-format off
inline constexpr Row kTable3_7[] = {
    {1, {0x00},                   {0x7F}},
    {2, {0xC2, 0x80},             {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80},       {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80},       {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80},       {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80},       {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};
// clang-format on

// What starts at one position of UTF-8 text: a whole well-formed sequence, or
// a maximal ill-formed subpart, the longest start of any row's sequence that
// the text holds there, and at least one byte.
struct Piece {
  std::size_t length;
  bool well_formed;
  bool operator==(const Piece &other) const {
    return length == other.length && well_formed == other.well_formed;
  }
};

inline std::size_t bytes_matching(const Row &row, const std::string &text, std::size_t at) {
  std::size_t k = 0;
  while (k < row.length && at + k < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if (byte < row.min[k] || byte > row.max[k]) break;
    ++k;
  }
  return k;
}

inline Piece piece_at(const std::string &text, std::size_t at) {
  std::size_t longest = 1;
  for (const Row &row : kTable3_7) {
    const std::size_t k = bytes_matching(row, text, at);
    if (k == row.length) return {k, true};
    longest = std::max(longest, k);
  }
  return {longest, false};
}

inline std::vector<Piece> utf8_pieces(const std::string &text) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < text.size(); at += pieces.back().length) {
    pieces.push_back(piece_at(text, at));
  }
  return pieces;
}

// The scalar value of a well-formed sequence: the lead byte's payload bits
// (7, 5, 4 or 3), then six from each trailing byte.
inline uint32_t decode(const std::string &text, std::size_t at, std::size_t length) {
  static constexpr unsigned char kLeadPayload[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = static_cast<unsigned char>(text[at]) & kLeadPayload[length];
  for (std::size_t k = 1; k < length; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  return cp;
}

inline void append_utf16(uint32_t cp, Units &out) {
  if (cp < 0x10000) {
    out.push_back(static_cast<uint16_t>(cp));
    return;
  }
  out.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
  out.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
}

// UTF-8 to UTF-16.  Strict (replace false): nothing for ill-formed text.
inline std::optional<Units> to_unicode(const std::string &text, bool replace) {
  Units out;
  std::size_t at = 0;
  for (const Piece &piece : utf8_pieces(text)) {
    if (piece.well_formed) {
      append_utf16(decode(text, at, piece.length), out);
    } else if (replace) {
      out.push_back(0xFFFD);
    } else {
      return std::nullopt;
    }
    at += piece.length;
  }
  return out;
}

// UTF-16 to UTF-8: a high surrogate followed by a low one is a pair, any
// other surrogate is lone.  Strict: nothing for a lone surrogate.
inline std::optional<std::string> to_utf8(const Units &units, bool replace) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const uint32_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low_follows =
        i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (high && low_follows) {
      kavri_test::AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00u), out);
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      kavri_test::AppendUtf8(unit, out);
    } else if (replace) {
      kavri_test::AppendUtf8(0xFFFD, out);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace table_codec

#endif  // KAVRI_TESTS_CHARCONV_TABLE_CODEC_H
