// Word classes, the filter step and the ordering of token records.  These run
// under the "C" locale that every process starts in; the library never sets one.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kavri_cwseg_engine.h"

namespace {

bool InCLocale() { return std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0; }

// ---------------------------------------------------------------------------
// One word per row: whether each flag, alone, drops it.  The word-class tests
// answer the same as the flag that uses them.
// ---------------------------------------------------------------------------

struct filter_case_t {
  const char *word;
  bool by_digit;
  bool by_alpha;
  bool by_alnum;
};

const filter_case_t kFilterCases[] = {
    {"42", true, false, true},
    {"3.14", true, false, true},
    {"...", true, false, true},
    {"0", true, false, true},
    {"abc", false, true, true},
    {"ABC", false, true, true},
    {"aBc", false, true, true},
    {"abc123", false, false, true},
    {"12ab", false, false, true},
    {"x1.2", false, false, true},
    {"a.b", false, false, true},  // a dot is no letter, but alnum accepts it
    {"a-b", false, false, false},
    {"-42", false, false, false},
    {"4 2", false, false, false},
    {"", true, true, true},  // the empty word passes every class
    {"\xE4\xB8\xAD\xE5\x9B\xBD", false, false, false},   // 中国
    {"\xEF\xBC\x94\xEF\xBC\x92", false, false, false},   // full-width 42
    {"\xEF\xBD\x81\xEF\xBD\x82", false, false, false},   // full-width ab
    {"caf\xC3\xA9", false, false, false},                // one byte >= 0x80 among letters
    {"1\xC2\xB2", false, false, false},                  // superscript two after a digit
    {"\x80", false, false, false},
    {"\xFF", false, false, false},
};

// Flag values that must all count as on.
const uint32_t kOnValues[] = {1, 2, 0x80000000u, 0xFFFFFFFFu};

TEST(FilterTest, EachFlagAloneDropsItsClass) {
  ASSERT_TRUE(InCLocale());
  for (const filter_case_t &row : kFilterCases) {
    SCOPED_TRACE(std::string("word \"") + row.word + "\"");
    EXPECT_EQ(kavri_cwseg_is_all_digits(row.word), row.by_digit);
    EXPECT_EQ(kavri_cwseg_is_all_alpha(row.word), row.by_alpha);
    EXPECT_EQ(kavri_cwseg_is_all_alnum(row.word), row.by_alnum);
    for (uint32_t on : kOnValues) {
      SCOPED_TRACE("flag value " + std::to_string(on));
      const kavri_cwseg_options_t digit{on, 0, 0};
      const kavri_cwseg_options_t alpha{0, on, 0};
      const kavri_cwseg_options_t alnum{0, 0, on};
      EXPECT_EQ(kavri_cwseg_options_drop(&digit, row.word), row.by_digit);
      EXPECT_EQ(kavri_cwseg_options_drop(&alpha, row.word), row.by_alpha);
      EXPECT_EQ(kavri_cwseg_options_drop(&alnum, row.word), row.by_alnum);
    }
  }
}

TEST(FilterTest, NoFlagAndNoOptionsKeepEveryWord) {
  const kavri_cwseg_options_t off{0, 0, 0};
  for (const filter_case_t &row : kFilterCases) {
    SCOPED_TRACE(std::string("word \"") + row.word + "\"");
    EXPECT_FALSE(kavri_cwseg_options_drop(&off, row.word));
    EXPECT_FALSE(kavri_cwseg_options_drop(nullptr, row.word));
  }
}

// Every word of up to three bytes over an alphabet of class boundaries: flags
// combine as "any flag that drops", and clr_alnum alone drops at least what
// clr_digit or clr_alpha drop.
TEST(FilterTest, FlagsCombineAsUnionAndAlnumCoversDigitAndAlpha) {
  ASSERT_TRUE(InCLocale());
  const std::string alphabet = "09./:@AZ[`az{-\x7F\x80\xFF ";
  std::vector<std::string> words{""};
  for (size_t n = 0; n < words.size() && words[n].size() < 3; ++n) {
    for (char c : alphabet) words.push_back(words[n] + c);
  }

  for (const std::string &word : words) {
    SCOPED_TRACE("word \"" + word + "\"");
    for (uint32_t mask = 0; mask < 8; ++mask) {
      const kavri_cwseg_options_t options{mask & 1u, (mask >> 1) & 1u, (mask >> 2) & 1u};
      bool any = false;
      for (int bit = 0; bit < 3; ++bit) {
        if ((mask >> bit & 1u) == 0) continue;
        const kavri_cwseg_options_t single{bit == 0 ? 1u : 0u, bit == 1 ? 1u : 0u,
                                           bit == 2 ? 1u : 0u};
        any = any || kavri_cwseg_options_drop(&single, word.c_str());
      }
      EXPECT_EQ(kavri_cwseg_options_drop(&options, word.c_str()), any) << "mask " << mask;
    }
    const kavri_cwseg_options_t digit{1, 0, 0}, alpha{0, 1, 0}, alnum{0, 0, 1};
    if (kavri_cwseg_options_drop(&digit, word.c_str()) ||
        kavri_cwseg_options_drop(&alpha, word.c_str())) {
      EXPECT_TRUE(kavri_cwseg_options_drop(&alnum, word.c_str()));
    }
  }
}

// ---------------------------------------------------------------------------
// Ordering of token records: by word text alone, bytes unsigned.
// ---------------------------------------------------------------------------

enum class order_t { less, equivalent, greater };

struct order_case_t {
  const char *a;
  uint8_t a_length, a_pos;
  const char *b;
  uint8_t b_length, b_pos;
  order_t expected;
};

const order_case_t kOrderCases[] = {
    {"abc", 3, 1, "abc", 3, 2, order_t::equivalent},  // pos takes no part
    {"abc", 3, 0, "abc", 9, 0, order_t::equivalent},  // nor does length
    {"", 0, 0, "", 0, 5, order_t::equivalent},
    {"ab", 2, 0, "abc", 3, 0, order_t::less},  // a prefix first
    {"", 0, 0, "a", 1, 0, order_t::less},
    {"A", 1, 0, "a", 1, 0, order_t::less},  // 0x41 before 0x61
    {"Z", 1, 0, "a", 1, 0, order_t::less},
    {"abd", 3, 0, "abc", 3, 0, order_t::greater},
    {"z", 1, 0, "\xE4\xB8\xAD", 3, 0, order_t::less},  // ASCII before 中
    {"\x7F", 1, 0, "\x80", 1, 0, order_t::less},
    {"ab", 2, 0, "a\xFF", 2, 0, order_t::less},
    {"\xC3\xA9", 2, 0, "\xE4\xB8\xAD", 3, 0, order_t::less},
    {"\xE4\xB8\xAD", 3, 0, "\xE4\xB8\xAD\xE5\x9B\xBD", 6, 0, order_t::less},  // 中 before 中国
    {"\xE5\x9B\xBD", 3, 0, "\xE4\xB8\xAD\xE5\x9B\xBD", 6, 0, order_t::greater},
};

// A record over a mutable copy of the text; records never own their words.
struct record_t {
  explicit record_t(const char *text, uint8_t length, uint8_t pos) : bytes(text, text + std::strlen(text)) {
    bytes.push_back('\0');
    token.word = bytes.data();
    token.length = length;
    token.pos = pos;
  }
  std::vector<char> bytes;
  kavri_cwseg_token_t token;
};

TEST(TokenOrderTest, ByWordBytesUnsignedAlone) {
  const kavri_cwseg_token_less_t less;
  for (const order_case_t &row : kOrderCases) {
    SCOPED_TRACE(std::string("\"") + row.a + "\" vs \"" + row.b + "\"");
    const record_t a(row.a, row.a_length, row.a_pos);
    const record_t b(row.b, row.b_length, row.b_pos);
    EXPECT_EQ(less(a.token, b.token), row.expected == order_t::less);
    EXPECT_EQ(less(b.token, a.token), row.expected == order_t::greater);
  }
}

TEST(TokenOrderTest, EveryAsciiWordBeforeEveryWordLedByAHighByte) {
  const kavri_cwseg_token_less_t less;
  for (int ascii = 0x01; ascii <= 0x7F; ++ascii) {
    const char low[] = {static_cast<char>(ascii), '\x7F', '\0'};  // a longer ASCII word
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      const char high[] = {static_cast<char>(lead), '\0'};
      const record_t a(low, 2, 0), b(high, 1, 0);
      ASSERT_TRUE(less(a.token, b.token)) << std::hex << ascii << " vs " << lead;
      ASSERT_FALSE(less(b.token, a.token)) << std::hex << ascii << " vs " << lead;
    }
  }
}

}  // namespace
