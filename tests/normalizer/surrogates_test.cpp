// Tests of the search for surrogates, and for the lone ones among them, that
// UCS-2 preparation runs on the host's text before joining its lines, and
// of their replacement.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kavri_cwseg_surrogates.h"

namespace {

using Units = std::vector<uint16_t>;
using surrogates = kavri_cwseg_surrogates_t;

// A surrogate anywhere: in a step of the fast pass, at its edges, or among
// the last units, which are read one by one.
TEST(Surrogates, HoldsFindsASurrogateAtEveryPlace) {
  for (const size_t n : {1u, 2u, 63u, 64u, 65u, 127u, 128u, 150u}) {
    Units text(n, 0x4E2D);
    EXPECT_FALSE(surrogates::Holds(text.data(), n));
    for (const uint16_t surrogate : {0xD800, 0xDBFF, 0xDC00, 0xDFFF}) {
      for (size_t at = 0; at < n; ++at) {
        Units with = text;
        with[at] = surrogate;
        EXPECT_TRUE(surrogates::Holds(with.data(), n))
            << "n " << n << ", surrogate " << surrogate << " at " << at;
        EXPECT_FALSE(surrogates::Holds(with.data(), at)) << "read past n";
      }
    }
  }
  const Units near = {0xD7FF, 0xE000, 0xFFFF, 0x00D8, 0xFEFF, 0xF800, 0xD7FF, 0xE000};
  EXPECT_FALSE(surrogates::Holds(near.data(), near.size()));
}

TEST(Surrogates, LoneOnesAreFoundAndReplacedPairsStay) {
  constexpr uint16_t R = 0xFFFD;
  struct row_t {
    Units text;
    size_t first_lone;  // the text's size when there is none
    Units replaced;
  };
  const row_t rows[] = {
      {{0xD83D, 0xDE00}, 2, {0xD83D, 0xDE00}},
      {{'a', 0xDBFF, 0xDFFF, 'b'}, 4, {'a', 0xDBFF, 0xDFFF, 'b'}},
      {{'x'}, 1, {'x'}},
      {{0xD800, ' ', 0xDC00}, 0, {R, ' ', R}},
      {{0xD83D, ' ', '\t', 0xDE00}, 0, {R, ' ', '\t', R}},
      {{0xDC00, 0xD800}, 0, {R, R}},
      {{0xD800, 0xD800, 0xDC00}, 0, {R, 0xD800, 0xDC00}},
      {{0xD800, 0xDC00, 0xDC00}, 2, {0xD800, 0xDC00, R}},
      {{0xDC00, 0xD800, 0xDC00}, 0, {R, 0xD800, 0xDC00}},
      {{'a', 0xDBFF}, 1, {'a', R}},
      {{0xDFFF}, 0, {R}},
  };
  for (const row_t &row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(surrogates::FirstLone(row.text.data(), row.text.size()), row.first_lone);
    Units text = row.text;
    surrogates::ReplaceLone(text.data(), text.size(), R);
    EXPECT_EQ(text, row.replaced);
  }
}

}  // namespace
