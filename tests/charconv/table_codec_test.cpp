// Holds the Table 3-7 codec (table_codec.h), the reference on platforms
// without ICU and iconv, to the Linux truth: glibc's iconv for strict
// conversions and ICU for replacing ones and for the pieces of UTF-8.  Every
// input that the converter's tests compare on Windows is compared here.

#include "table_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/kavri_test_text.h"
#include "charconv_inputs.h"
#include "charconv_reference.h"

namespace {

using charconv_inputs::hex;
using reference::Mode;
using Units = std::vector<uint16_t>;

constexpr Mode kModes[] = {Mode::kStrict, Mode::kReplace};

// Counts the inputs on which the codec and the truth differ, in both modes
// (and, for UTF-8, in the pieces too), and reports the first.
void expect_utf8_agreement(const std::vector<std::string> &inputs) {
  std::size_t bad = 0;
  for (const auto &text : inputs) {
    bool same = true;
    for (Mode mode : kModes) {
      same = same && table_codec::to_unicode(text, mode == Mode::kReplace) ==
                         reference::to_unicode(text, mode);
    }
    std::vector<reference::Piece> pieces;
    for (const auto &p : table_codec::utf8_pieces(text))
      pieces.push_back({p.length, p.well_formed});
    same = same && pieces == reference::utf8_pieces(text);
    if (!same && bad++ == 0) ADD_FAILURE() << "first:" << hex(text);
  }
  EXPECT_EQ(bad, 0u);
}

void expect_utf16_agreement(const std::vector<Units> &inputs) {
  std::size_t bad = 0;
  for (const auto &units : inputs) {
    bool same = true;
    for (Mode mode : kModes) {
      same = same &&
             table_codec::to_utf8(units, mode == Mode::kReplace) == reference::to_utf8(units, mode);
    }
    if (!same && bad++ == 0) ADD_FAILURE() << "first:" << hex(units);
  }
  EXPECT_EQ(bad, 0u);
}

TEST(TableCodec, EveryShortUtf8SequenceAgreesWithTruth) {
  expect_utf8_agreement(charconv_inputs::every_utf8_sequence(4));
}

TEST(TableCodec, RandomUtf8StringsAgreeWithTruth) {
  expect_utf8_agreement(charconv_inputs::random_utf8_strings(20000, 3));
}

TEST(TableCodec, EveryShortUtf16SequenceAgreesWithTruth) {
  expect_utf16_agreement(charconv_inputs::every_utf16_sequence(3));
}

TEST(TableCodec, RandomUtf16StringsAgreeWithTruth) {
  expect_utf16_agreement(charconv_inputs::random_utf16_strings(20000, 5));
}

TEST(TableCodec, EveryScalarValueAgreesWithTruth) {
  Units all;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp < 0xD800 || cp > 0xDFFF) table_codec::append_utf16(cp, all);
  }
  const auto utf8 = reference::to_utf8(all, Mode::kStrict);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_TRUE(table_codec::to_utf8(all, false) == utf8);
  EXPECT_TRUE(table_codec::to_unicode(*utf8, false) == all);
}

TEST(TableCodec, RealTextAgreesWithTruth) {
  for (const char *name : kavri_test::kTestTexts) {
    SCOPED_TRACE(name);
    const std::string text = kavri_test::TestText(name);
    const auto units = reference::to_unicode(text, Mode::kStrict);
    ASSERT_TRUE(units.has_value());
    EXPECT_TRUE(table_codec::to_unicode(text, false) == units);
    EXPECT_TRUE(table_codec::to_utf8(*units, false) == text);
  }
}

}  // namespace
