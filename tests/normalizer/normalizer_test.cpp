// Tests of the normaliser: which line breaks and blanks survive, for 16-bit
// text and for UTF-8 bytes, and the character classes behind the decisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "../support/kavri_test_text.h"
#include "kavri_cwseg_normalizer.h"

namespace {

using namespace std::string_literals;
using cls = kavri_cwseg_char_class_t;
using Units = std::vector<uint16_t>;
using Bytes = std::vector<char>;

// The Chinese numerals, in the order in which the normaliser's callers list
// them (零 first, 億 last).
constexpr char16_t kChineseNumerals[] =
    u"零一二三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟萬億";
constexpr size_t kChineseNumeralCount = std::size(kChineseNumerals) - 1;
static_assert(kChineseNumeralCount == 29, "29 Chinese numerals");

Units ToUnits(const std::u16string &text) { return Units(text.begin(), text.end()); }

// UTF-8 of well-formed UTF-16 (the table below holds nothing else).
Bytes ToUtf8(const std::u16string &text) {
  Bytes out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    auto put = [&out](uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return out;
}

template <class CharT>
std::vector<CharT> Normalize(const std::vector<CharT> &source) {
  std::vector<CharT> work;
  kavri_cwseg_normalizer_t<CharT>::Normalizing(source.data(), source.size(), work);
  return work;
}

// ---- the table -------------------------------------------------------------

enum class applies_t { both, ucs2, utf8 };

// The UCS-2 instantiation runs on `input` as 16-bit units, the UTF-8 one on
// its UTF-8 encoding; `expected` is compared in the same form.
struct normalizer_case_t {
  const char *name;
  std::u16string input;
  std::u16string expected;
  applies_t applies;
};

const normalizer_case_t kCases[] = {
    // The first and the last character always stay.
    {"blank_alone", u" ", u" ", applies_t::both},
    {"line_break_alone", u"\n", u"\n", applies_t::both},
    {"two_line_breaks", u"\n\n", u"\n\n", applies_t::both},
    {"two_spaces", u"  ", u"  ", applies_t::both},
    {"cr_lf_alone", u"\r\n", u"\r\n", applies_t::both},
    {"only_the_ends_of_a_run", u"\n \t\r", u"\n\r", applies_t::both},
    {"spaces_around_x", u"  x  ", u" x ", applies_t::both},
    {"leading_line_breaks", u"\n\n\na", u"\na", applies_t::both},
    {"trailing_line_breaks", u"a\n\n\n", u"a\n", applies_t::both},
    // Blanks: kept between two numerals, two letters, letter and line break,
    // or after a dot; "prev" is the last character kept.
    {"second_of_two_spaces_kept", u"ab  cd", u"ab cd", applies_t::both},
    {"blank_between_han", u"中 文", u"中文", applies_t::both},
    {"blank_between_letters", u"a b", u"a b", applies_t::both},
    {"blank_between_digits", u"1 2", u"1 2", applies_t::both},
    {"blank_between_digit_and_letter", u"1 a b 2", u"1a b2", applies_t::both},
    {"blank_between_han_and_digit", u"年 1 年", u"年1年", applies_t::both},
    {"dot_two_spaces_letter", u"a.  b", u"a. b", applies_t::both},
    {"ideographic_space_is_no_blank", u"中\u3000文", u"中\u3000文", applies_t::both},
    {"no_break_space_is_no_blank", u"a\u00A0 b", u"a\u00A0b", applies_t::both},
    // Line breaks: dropped before a line break; kept between two numerals
    // or after a dot.
    {"lf_joins_lines", u"one\ntwo", u"onetwo", applies_t::both},
    {"space_before_lf_kept", u"one \ntwo", u"one two", applies_t::both},
    {"space_after_lf_kept", u"one\n two", u"one two", applies_t::both},
    {"letter_space_lf_digit", u"a \n2", u"a 2", applies_t::both},
    {"lf_between_han", u"中\n文", u"中文", applies_t::both},
    {"three_lfs_between_digits", u"1\n\n\n2", u"1\n2", applies_t::both},
    {"digit_space_lf_digit", u"1 \n2", u"1\n2", applies_t::both},
    {"cr_lf_between_digits", u"1\r\n2", u"1\n2", applies_t::both},
    {"lf_cr_between_digits", u"1\n\r2", u"1\r2", applies_t::both},
    {"two_cr_lfs_between_digits", u"1\r\n\r\n2", u"1\n2", applies_t::both},
    {"dot_cr_lf", u"a.\r\nb", u"a.\nb", applies_t::both},
    {"dot_space_lf", u"a. \nb", u"a. b", applies_t::both},
    // Tab, VT and FF are blanks.
    {"tab_vt_ff_between_letters", u"a\tb\vc\fd", u"a\tb\vc\fd", applies_t::both},
    {"tab_vt_ff_between_han", u"中\t文\v字\f词", u"中文字词", applies_t::both},
    {"tab_before_ff_between_digits", u"1\t\f2", u"1\f2", applies_t::both},
    // NUL is an ordinary character.
    {"nul_inside", u"a\0b"s, u"a\0b"s, applies_t::both},
    {"nul_between_blanks", u"a \0 b"s, u"a\0b"s, applies_t::both},
    // Characters outside the BMP are in no class.
    {"blank_between_supplementary", u"\U00020000 \U00020000", u"\U00020000\U00020000",
     applies_t::both},
    // Full-width digits and letters and the Chinese numerals are numerals and
    // letters only in 16-bit text; in UTF-8 their bytes are in no class.
    {"full_width_digits", u"０ ９", u"０ ９", applies_t::ucs2},
    {"full_width_digits", u"０ ９", u"０９", applies_t::utf8},
    {"full_width_digits_lf", u"１\n２", u"１\n２", applies_t::ucs2},
    {"full_width_digits_lf", u"１\n２", u"１２", applies_t::utf8},
    {"full_width_upper_letters", u"Ａ Ｚ", u"Ａ Ｚ", applies_t::ucs2},
    {"full_width_upper_letters", u"Ａ Ｚ", u"ＡＺ", applies_t::utf8},
    {"full_width_lower_letters", u"ａ ｚ\n", u"ａ ｚ\n", applies_t::ucs2},
    {"full_width_lower_letters", u"ａ ｚ\n", u"ａｚ\n", applies_t::utf8},
    {"full_width_letter_blank_lf", u"ａ \n中", u"ａ 中", applies_t::ucs2},
    {"full_width_letter_blank_lf", u"ａ \n中", u"ａ中", applies_t::utf8},
    {"chinese_numerals", u"零 一 五 十 百 亿 贰 玖 萬 億", u"零 一 五 十 百 亿 贰 玖 萬 億",
     applies_t::ucs2},
    {"chinese_numerals", u"零 一 五 十 百 亿 贰 玖 萬 億", u"零一五十百亿贰玖萬億",
     applies_t::utf8},
    {"chinese_numerals_lf", u"三\n四", u"三\n四", applies_t::ucs2},
    {"chinese_numerals_lf", u"三\n四", u"三四", applies_t::utf8},
    {"chinese_numeral_and_digit", u"三 3", u"三 3", applies_t::ucs2},
    {"chinese_numeral_and_digit", u"三 3", u"三3", applies_t::utf8},
    {"neighbour_of_a_numeral", u"一 丁 七", u"一丁七", applies_t::both},
};

void PrintTo(const normalizer_case_t &row, std::ostream *os) { *os << row.name; }

class NormalizerTable : public testing::TestWithParam<normalizer_case_t> {};

TEST_P(NormalizerTable, KeepsWhatMustStayApart) {
  const normalizer_case_t &row = GetParam();
  if (row.applies != applies_t::utf8) {
    EXPECT_EQ(Normalize(ToUnits(row.input)), ToUnits(row.expected)) << "16-bit units";
  }
  if (row.applies != applies_t::ucs2) {
    EXPECT_EQ(Normalize(ToUtf8(row.input)), ToUtf8(row.expected)) << "UTF-8 bytes";
  }
}

std::string RowName(const testing::TestParamInfo<normalizer_case_t> &info) {
  static const char *const kSuffix[] = {"", "_ucs2", "_utf8"};
  return info.param.name + std::string(kSuffix[static_cast<int>(info.param.applies)]);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizerTable, testing::ValuesIn(kCases), RowName);

// ---- appending -------------------------------------------------------------

TEST(Normalizer, AppendsToTheWorkBuffer) {
  Units work = ToUnits(u"xy");
  const Units source = ToUnits(u"a  b\n\nc");
  kavri_cwseg_normalizer_t<uint16_t>::Normalizing(source.data(), source.size(), work);
  EXPECT_EQ(work, ToUnits(u"xya bc"));

  Bytes bytes = {'x', 'y'};
  const Bytes text = ToUtf8(u"a  b\n\nc");
  kavri_cwseg_normalizer_t<char>::Normalizing(text.data(), text.size(), bytes);
  EXPECT_EQ(bytes, ToUtf8(u"xya bc"));
}

// ---- classes ---------------------------------------------------------------

cls Ucs2Class(uint16_t c) { return kavri_cwseg_char_traits_t<uint16_t>::Classify(c); }
cls Utf8Class(unsigned char c) {
  return kavri_cwseg_char_traits_t<char>::Classify(static_cast<char>(c));
}

bool IsChineseNumeral(uint16_t c) {
  return std::find(kChineseNumerals, kChineseNumerals + kChineseNumeralCount, c) !=
         kChineseNumerals + kChineseNumeralCount;
}

// The classes as documented, written out plainly.
cls ExpectedClass(uint32_t c, bool wide) {
  if (c == 0x0D || c == 0x0A) return cls::line_break;
  if (c == 0x20 || c == 0x09 || c == 0x0B || c == 0x0C) return cls::blank;
  if (c == 0x2E) return cls::dot;
  if (c >= 0x30 && c <= 0x39) return cls::numeral;
  if ((c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A)) return cls::letter;
  if (!wide) return cls::none;
  if (c >= 0xFF10 && c <= 0xFF19) return cls::numeral;
  if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return cls::letter;
  if (IsChineseNumeral(static_cast<uint16_t>(c))) return cls::numeral;
  return cls::none;
}

TEST(Classes, ChineseNumeralsAndTheirNeighbours) {
  for (size_t i = 0; i < kChineseNumeralCount; ++i) {
    const uint16_t numeral = kChineseNumerals[i];
    EXPECT_EQ(Ucs2Class(numeral), cls::numeral) << std::hex << numeral;
    for (const uint16_t neighbour : {uint16_t(numeral - 1), uint16_t(numeral + 1)}) {
      if (!IsChineseNumeral(neighbour)) {
        EXPECT_EQ(Ucs2Class(neighbour), cls::none) << std::hex << neighbour;
      }
    }
    for (const char byte : ToUtf8(std::u16string(1, kChineseNumerals[i]))) {
      EXPECT_EQ(Utf8Class(static_cast<unsigned char>(byte)), cls::none);
    }
  }
  EXPECT_EQ(Ucs2Class(0x4E01), cls::none) << "丁";
  EXPECT_EQ(Ucs2Class(0x96F6), cls::numeral) << "零";
  EXPECT_EQ(Ucs2Class(0x5104), cls::numeral) << "億";
}

// Every 16-bit unit and every byte, so that no range is off by one.
TEST(Classes, EveryCharacterHasItsDocumentedClass) {
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    ASSERT_EQ(Ucs2Class(static_cast<uint16_t>(c)), ExpectedClass(c, true)) << std::hex << c;
  }
  for (uint32_t c = 0; c <= 0xFF; ++c) {
    ASSERT_EQ(Utf8Class(static_cast<unsigned char>(c)), ExpectedClass(c, false)) << std::hex << c;
  }
}

// High bytes whose low seven bits spell a blank, a digit, a letter or a dot
// must not act as one, and are never dropped themselves.
TEST(Classes, Utf8HighBytesActAsNoClass) {
  for (uint32_t c = 0x80; c <= 0xFF; ++c) {
    const char b = static_cast<char>(c);
    EXPECT_EQ(Normalize(Bytes{'a', ' ', b, ' ', 'a'}), (Bytes{'a', b, 'a'})) << std::hex << c;
    EXPECT_EQ(Normalize(Bytes{'1', ' ', b, ' ', '1'}), (Bytes{'1', b, '1'})) << std::hex << c;
    EXPECT_EQ(Normalize(Bytes{'.', b, b, '\n', 'x'}), (Bytes{'.', b, b, 'x'})) << std::hex << c;
  }
}

// ---- against a plain model -------------------------------------------------

// The rules written as directly as possible, one decision per character.
template <class CharT>
std::vector<CharT> ModelNormalize(const std::vector<CharT> &source, bool wide) {
  auto class_of = [wide](CharT c) {
    return ExpectedClass(static_cast<std::make_unsigned_t<CharT>>(c), wide);
  };
  std::vector<CharT> out{source.front()};
  for (size_t i = 1; i + 1 < source.size(); ++i) {
    const cls prev = class_of(out.back());
    const cls cur = class_of(source[i]);
    const cls next = class_of(source[i + 1]);
    bool keep = true;
    if (cur == cls::line_break) {
      keep = next != cls::line_break &&
             ((prev == cls::numeral && next == cls::numeral) || prev == cls::dot);
    } else if (cur == cls::blank) {
      keep = (prev == cls::numeral && next == cls::numeral) ||
             (prev == cls::letter && (next == cls::letter || next == cls::line_break)) ||
             prev == cls::dot;
    }
    if (keep) out.push_back(source[i]);
  }
  if (source.size() >= 2) out.push_back(source.back());
  return out;
}

// Random texts of up to `max_length` characters over `alphabet`.
template <class CharT>
void CompareWithModel(const std::vector<CharT> &alphabet, bool wide, size_t max_length) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 20000; ++round) {
    std::vector<CharT> text(1 + rng() % max_length);
    for (CharT &c : text) c = alphabet[rng() % alphabet.size()];
    ASSERT_EQ(Normalize(text), ModelNormalize(text, wide)) << "round " << round;
  }
}

// Both alphabets are crowded with the characters that decide; the sparse one
// also has long runs without any, as real text does.
TEST(Normalizer, AgreesWithThePlainRulesOnRandomText) {
  const std::u16string dense = u" \t\v\f\r\n.a1中一億０ａ\0"s;
  const std::u16string sparse = dense + u"abcdefghijklmnopqrstuvwxyz中文字词句段落篇章";
  for (const std::u16string &alphabet : {dense, sparse}) {
    CompareWithModel(ToUnits(alphabet), true, 80);
    Bytes narrow = ToUtf8(alphabet);
    for (const unsigned char high : {0x80, 0xA0, 0x8A, 0xB0, 0xAE, 0xE1, 0xFF}) {
      narrow.push_back(static_cast<char>(high));
    }
    CompareWithModel(narrow, false, 80);
  }
}

// The Simplified text has LF line ends, the Traditional one CR LF and empty
// lines between pages.
TEST(Normalizer, AgreesWithThePlainRulesOnRealText) {
  for (const char *name : kavri_test::kTestTexts) {
    SCOPED_TRACE(name);
    const std::string text = kavri_test::TestText(name);
    const Bytes bytes(text.begin(), text.end());
    ASSERT_FALSE(bytes.empty());  // the normaliser takes at least one character
    EXPECT_EQ(Normalize(bytes), ModelNormalize(bytes, false));

    // The same text as 16-bit units (all of it is in the BMP).
    Units units;
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char lead = static_cast<unsigned char>(bytes[i]);
      ASSERT_LT(lead, 0xF0) << "beyond the BMP at " << i;
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      uint32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
      for (size_t k = 1; k < length; ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
      units.push_back(static_cast<uint16_t>(c));
      i += length;
    }
    EXPECT_EQ(Normalize(units), ModelNormalize(units, true));
  }
}

}  // namespace
