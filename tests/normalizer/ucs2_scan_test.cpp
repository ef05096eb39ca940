// Tests of the scan that UCS-2 preparation runs before joining lines: the
// text's end at its first 0 unit, whether a surrogate stands before it (in
// either byte order), and which surrogates are lone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kavri_cwseg_ucs2_scan.h"

namespace {

using Units = std::vector<uint16_t>;
using scan = kavri_cwseg_ucs2_scan_t;

uint16_t Swapped(uint16_t unit) { return static_cast<uint16_t>((unit << 8) | (unit >> 8)); }

// A surrogate, or a 0 unit, at every place of texts long enough for the
// scan's steps of 32 units and their tails; the others hold no surrogate in
// either byte order (0x4E2D swaps to 0x2D4E).
TEST(Ucs2Scan, ExtentFindsTheEndAndSurrogatesAtEveryPlace) {
  for (const size_t n : {1u, 31u, 32u, 33u, 64u, 70u}) {
    for (const bool swapped : {false, true}) {
      for (const uint16_t surrogate : {0xD800, 0xDBFF, 0xDC00, 0xDFFF}) {
        for (size_t at = 0; at < n; ++at) {
          SCOPED_TRACE(testing::Message() << "n " << n << ", surrogate " << surrogate << " at "
                                          << at << (swapped ? ", swapped" : ""));
          Units text(n, 0x4E2D);
          text[at] = swapped ? Swapped(surrogate) : surrogate;
          kavri_cwseg_ucs2_extent_t extent = scan::Extent(text.data(), n, swapped);
          EXPECT_EQ(extent.length, n);
          EXPECT_TRUE(extent.holds_surrogate);
          // In the other order the same unit is no surrogate.
          EXPECT_FALSE(scan::Extent(text.data(), n, !swapped).holds_surrogate);

          // A 0 unit just before it hides it; just after, it still counts.
          text[at] = 0;
          extent = scan::Extent(text.data(), n, swapped);
          EXPECT_EQ(extent.length, at);
          EXPECT_FALSE(extent.holds_surrogate);
          if (at + 1 < n) {
            text[at] = swapped ? Swapped(surrogate) : surrogate;
            text[at + 1] = 0;
            extent = scan::Extent(text.data(), n, swapped);
            EXPECT_EQ(extent.length, at + 1);
            EXPECT_TRUE(extent.holds_surrogate);
          }
        }
      }
    }
  }
  const Units plain = {'a', 0xD7FF, 0xE000, 0xFFFF, 0xFEFF, 0x00D8};
  EXPECT_FALSE(scan::Extent(plain.data(), plain.size(), false).holds_surrogate);
}

TEST(Ucs2Scan, LoneSurrogatesAndPairs) {
  constexpr uint16_t R = 0xFFFD;
  struct row_t {
    Units text;
    size_t first_lone;  // the text's size when there is none
    Units replaced;
  };
  const row_t rows[] = {
      {{0xD83D, 0xDE00}, 2, {0xD83D, 0xDE00}},
      {{'a', 0xDBFF, 0xDFFF, 'b'}, 4, {'a', 0xDBFF, 0xDFFF, 'b'}},
      {{0xD800, ' ', 0xDC00}, 0, {R, ' ', R}},
      {{0xDC00, 0xD800}, 0, {R, R}},
      {{0xD800, 0xD800, 0xDC00}, 0, {R, 0xD800, 0xDC00}},
      {{0xD800, 0xDC00, 0xDC00}, 2, {0xD800, 0xDC00, R}},
      {{0xDC00, 0xD800, 0xDC00}, 0, {R, 0xD800, 0xDC00}},
      {{'a', 0xDBFF}, 1, {'a', R}},
      {{'x'}, 1, {'x'}},
  };
  for (const row_t &row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(scan::FirstLone(row.text.data(), row.text.size()), row.first_lone);
    Units text = row.text;
    scan::ReplaceLone(text.data(), text.size(), R);
    EXPECT_EQ(text, row.replaced);
  }
}

}  // namespace
