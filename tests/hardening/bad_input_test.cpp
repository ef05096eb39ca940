// The hostile and degenerate inputs that every entry point must survive.
//
// One row is one input: its text (UTF-8, UCS-2 or the same characters in
// both), the converter mode of the handle, the options and a bad argument, if
// any.  The row runs on every road whose text encoding it has (both calls of
// each encoding pair, so all nine segmentation calls for a text given in both
// encodings) and states the return code by shape and words-out encoding, and
// a property of every successful result.  On top of that every success must
// hold the invariants of result_invariants.h, and every failure must leave
// the host's variables as they were, and a text that holds a NUL must give
// what its cut at the first NUL gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kavri_cscvt.h"
#include "kavri_cwseg.h"
#include "result_invariants.h"
#include "segment_roads.h"

namespace {

using kavri_hardening::encoding_t;
using kavri_hardening::road_t;

// ---------------------------------------------------------------------------
// What a row is made of
// ---------------------------------------------------------------------------

enum class arg_t {
  none,
  null_handle,
  null_text,
  zero_length,
  null_result,
  result_not_null,
  null_count
};
enum class conv_t { strict, replacing };

// Return codes by shape and words-out encoding.  kNotRun: the row does not
// apply to that shape (a NULL count variable exists only for raw calls).
constexpr int32_t kNotRun = 1;
struct expected_rc_t {
  int32_t raw_utf8, raw_ucs2, freq_utf8, freq_ucs2;
};
constexpr expected_rc_t kOk{0, 0, 0, 0};
constexpr expected_rc_t kRefused{-1, -1, -1, -1};
constexpr expected_rc_t kRawRefused{-1, -1, kNotRun, kNotRun};
// No word kept: an empty raw result is a failure, an empty record is not.
constexpr expected_rc_t kNoWord{-1, -1, 0, 0};
// Ill-formed UTF-8 words pass through as UTF-8; a strict converter refuses
// them as UCS-2.
constexpr expected_rc_t kUcs2WordsRefused{0, -1, 0, -1};

// A successful result as the checks see it: every word as UTF-8 (UCS-2 words
// converted, UTF-8 words up to their NUL), in result order.
struct outcome_t {
  encoding_t out;
  bool raw;
  std::vector<std::string> words;  // raw: each occurrence; frequencies: each item
  std::vector<uint32_t> freqs;     // frequencies only
};

// Describes what is wrong with a result, or returns "".
using check_t = std::function<std::string(const outcome_t &)>;

struct text_t {
  std::optional<std::string> utf8;
  std::optional<std::vector<uint16_t>> ucs2;
};

struct row_t {
  const char *name;
  text_t text;
  conv_t conv;
  std::optional<kavri_cwseg_options_t> options;  // nullopt: a NULL options pointer
  arg_t arg;
  expected_rc_t rc;
  check_t check;  // applied to every successful result
};

// gtest names a failing row by this.
void PrintTo(const row_t &row, std::ostream *os) { *os << row.name; }

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

std::vector<uint16_t> Units(const std::u16string &s) { return {s.begin(), s.end()}; }
text_t Utf8(std::string s) { return {std::move(s), std::nullopt}; }
text_t Ucs2(std::vector<uint16_t> units) { return {std::nullopt, std::move(units)}; }
text_t Both(const std::string &s) { return {s, kavri_test::Utf16Of(s)}; }

std::string Repeat(const std::string &unit, size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// One line of about a megabyte: a sentence of Han words, punctuation, Latin
// words and digits, repeated without a line break.
const std::string kSentence = "中华人民共和国成立了。Hello world 2024年，北京！";
const size_t kSentenceRepeats = (size_t{1} << 20) / kSentence.size() + 1;

// Words of one sentence, as the same engine splits it alone; the megabyte
// line must give exactly these, repeated.
const std::vector<std::string> &SentenceWords() {
  static const std::vector<std::string> words = [] {
    kavri_cwseg_handle_t *handle = nullptr;
    std::vector<std::string> found;
    if (kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &handle) != 0) return found;
    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = 0;
    if (kavri_cwseg_seg_utf8_raw(handle, nullptr, kSentence.data(), kSentence.size(), &items,
                                 &count) == 0) {
      for (uint64_t i = 0; i < count; ++i) found.emplace_back(static_cast<char *>(items[i].word));
      kavri_cwseg_recycle_utf8_raw(&items, count);
    }
    kavri_cwseg_destroy(&handle);
    return found;
  }();
  return words;
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

// The words are exactly `expected` (raw), or its distinct words, each in one
// item, with their counts (frequencies).
check_t Words(std::vector<std::string> expected) {
  return [expected](const outcome_t &o) -> std::string {
    if (o.raw) return o.words == expected ? "" : "raw words differ from the expected ones";
    std::map<std::string, uint32_t> want;
    for (const std::string &w : expected) ++want[w];
    std::map<std::string, uint32_t> got;
    for (size_t i = 0; i < o.words.size(); ++i) {
      if (!got.emplace(o.words[i], o.freqs[i]).second) return "a word stands in two items";
    }
    return got == want ? "" : "frequencies differ from the expected ones";
  };
}

// Words() with the words that each words-out encoding gives (as UTF-8).
check_t WordsByOut(std::vector<std::string> utf8_words, std::vector<std::string> ucs2_words) {
  return [utf8 = Words(std::move(utf8_words)), ucs2 = Words(std::move(ucs2_words))](
             const outcome_t &o) { return o.out == encoding_t::utf8 ? utf8(o) : ucs2(o); };
}

// Every UTF-8 word is a piece of `text`, the pieces in text order: no byte
// that the text does not hold.  (UCS-2 words are repaired and show nothing.)
check_t PiecesOf(std::string text) {
  return [text](const outcome_t &o) -> std::string {
    if (o.out != encoding_t::utf8 || !o.raw) return "";
    size_t at = 0;
    for (const std::string &w : o.words) {
      const size_t found = text.find(w, at);
      if (w.empty() || found == std::string::npos) return "a word is not a piece of the text";
      at = found + w.size();
    }
    return "";
  };
}

// `times` repetitions of SentenceWords().
check_t SentenceRepeated(size_t times) {
  return [times](const outcome_t &o) {
    std::vector<std::string> expected;
    for (size_t i = 0; i < times; ++i) {
      expected.insert(expected.end(), SentenceWords().begin(), SentenceWords().end());
    }
    if (SentenceWords().empty()) return std::string("the sentence alone gave no words");
    return Words(std::move(expected))(o);
  };
}

// Some word contains `fragment` (given per words-out encoding, as UTF-8).
check_t Contains(std::string in_utf8_words, std::string in_ucs2_words) {
  return [=](const outcome_t &o) -> std::string {
    const std::string &fragment = o.out == encoding_t::utf8 ? in_utf8_words : in_ucs2_words;
    for (const std::string &w : o.words) {
      if (w.find(fragment) != std::string::npos) return "";
    }
    return "no word contains the expected fragment";
  };
}

// A run of one character: every word is made of `unit` only and holds at most
// 63 bytes (friso's cap), and the words add up to `total` bytes.
check_t Run(std::string unit, size_t total) {
  return [unit, total](const outcome_t &o) -> std::string {
    size_t bytes = 0;
    for (size_t i = 0; i < o.words.size(); ++i) {
      const std::string &w = o.words[i];
      if (w.empty() || w.size() > 63) return "a word is empty or longer than 63 bytes";
      if (w.size() % unit.size() != 0 || Repeat(unit, w.size() / unit.size()) != w) {
        return "a word holds something besides the repeated character";
      }
      bytes += w.size() * (o.raw ? 1 : o.freqs[i]);
    }
    return bytes == total ? "" : "the words do not add up to the text";
  };
}

check_t Anything() {
  return [](const outcome_t &) { return std::string(); };
}

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

constexpr kavri_cwseg_options_t kAllOff{0, 0, 0};
kavri_cwseg_options_t Flags(uint32_t digit, uint32_t alpha, uint32_t alnum) {
  return {digit, alpha, alnum};
}

// Words that each flag can drop, between Han words that none can.
const std::string kOptionsText = "42 中文 abc 中文 abc123 中文 x1.2 中文 3.14";
const std::vector<std::string> kAllWords{"42",   "中文", "abc",  "中文", "abc123",
                                         "中文", "x1.2", "中文", "3.14"};
const std::vector<std::string> kNoDigits{"中文", "abc", "中文", "abc123", "中文", "x1.2", "中文"};
const std::vector<std::string> kNoAlpha{"42",   "中文", "中文", "abc123",
                                        "中文", "x1.2", "中文", "3.14"};
const std::vector<std::string> kOnlyHan{"中文", "中文", "中文", "中文"};

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::vector<row_t> Rows() {
  const text_t sample = Both("中文分词");
  const std::string letters(10000, 'a');
  const std::string digits(10000, '7');
  return {
      // Arguments.
      {"null_handle", sample, conv_t::strict, kAllOff, arg_t::null_handle, kRefused, Anything()},
      {"null_text", sample, conv_t::strict, kAllOff, arg_t::null_text, kRefused, Anything()},
      {"zero_length", sample, conv_t::strict, kAllOff, arg_t::zero_length, kRefused, Anything()},
      {"null_result_address", sample, conv_t::strict, kAllOff, arg_t::null_result, kRefused,
       Anything()},
      {"result_pointer_not_null", sample, conv_t::strict, kAllOff, arg_t::result_not_null, kRefused,
       Anything()},
      {"null_count_address", sample, conv_t::strict, kAllOff, arg_t::null_count, kRawRefused,
       Anything()},

      // Ill-formed UTF-16 (UCS-2 text in) and UTF-8 (UTF-8 text in).
      {"lone_high_surrogate_strict", Ucs2(Units(u"中\xD800文")), conv_t::strict, kAllOff,
       arg_t::none, kRefused, Anything()},
      {"lone_high_surrogate_replacing", Ucs2(Units(u"中\xD800文")), conv_t::replacing, kAllOff,
       arg_t::none, kOk, Contains(kReplacement, kReplacement)},
      {"lone_low_surrogate_at_end_strict", Ucs2(Units(u"ab\xDC00")), conv_t::strict, kAllOff,
       arg_t::none, kRefused, Anything()},
      {"lone_low_surrogate_at_end_replacing", Ucs2(Units(u"ab\xDC00")), conv_t::replacing, kAllOff,
       arg_t::none, kOk, Contains(kReplacement, kReplacement)},
      // Lone surrogates are judged in the text as the host gave it: joining
      // its lines (the blank, the tab, the CR LF dropped) never pairs two.
      {"lone_surrogates_across_blank_strict", Ucs2({0xD800, 0x0020, 0xDC00}), conv_t::strict,
       kAllOff, arg_t::none, kRefused, Anything()},
      {"lone_surrogates_across_blank_replacing", Ucs2({0xD800, 0x0020, 0xDC00}), conv_t::replacing,
       kAllOff, arg_t::none, kOk, Words({kReplacement, kReplacement})},
      {"lone_surrogates_across_blank_and_tab_strict", Ucs2({0xD83D, 0x0020, 0x0009, 0xDE00}),
       conv_t::strict, kAllOff, arg_t::none, kRefused, Anything()},
      {"lone_surrogates_across_blank_and_tab_replacing", Ucs2({0xD83D, 0x0020, 0x0009, 0xDE00}),
       conv_t::replacing, kAllOff, arg_t::none, kOk, Words({kReplacement, kReplacement})},
      {"lone_surrogates_across_dropped_line_break_strict", Ucs2(Units(u"中\xD800\r\n\xDC00文")),
       conv_t::strict, kAllOff, arg_t::none, kRefused, Anything()},
      {"lone_surrogates_across_dropped_line_break_replacing",
       Ucs2(Units(u"中\xD800\r\n\xDC00文")), conv_t::replacing, kAllOff, arg_t::none, kOk,
       Words({"中", kReplacement, kReplacement, "文"})},
      {"swapped_lone_surrogates_across_blank_strict", Ucs2({0xFFFE, 0x00D8, 0x2000, 0x00DC}),
       conv_t::strict, kAllOff, arg_t::none, kRefused, Anything()},
      // The NUL ends the text, so a low surrogate after it pairs with nothing.
      {"high_surrogate_before_nul_low_after_strict", Ucs2({'a', 0xD800, 0x0000, 0xDC00}),
       conv_t::strict, kAllOff, arg_t::none, kRefused, Anything()},
      {"high_surrogate_before_nul_low_after_replacing", Ucs2({'a', 0xD800, 0x0000, 0xDC00}),
       conv_t::replacing, kAllOff, arg_t::none, kOk, Words({"a", kReplacement})},
      // A pair that the text holds stays one character, also between blanks
      // that joining drops and beside a lone surrogate.
      {"pair_strict", Ucs2({0xD83D, 0xDE00}), conv_t::strict, kAllOff, arg_t::none, kOk,
       Words({"😀"})},
      {"pair_replacing", Ucs2({0xD83D, 0xDE00}), conv_t::replacing, kAllOff, arg_t::none, kOk,
       Words({"😀"})},
      {"pair_between_dropped_blanks_strict", Ucs2(Units(u" 😀\n中")), conv_t::strict, kAllOff,
       arg_t::none, kOk, Words({"😀", "中"})},
      {"lone_high_then_pair_across_blank_replacing", Ucs2(Units(u"\xD800 😀")), conv_t::replacing,
       kAllOff, arg_t::none, kOk, Words({kReplacement, "😀"})},
      {"pair_then_lone_low_across_blank_replacing", Ucs2(Units(u"😀 \xDC00")), conv_t::replacing,
       kAllOff, arg_t::none, kOk, Words({"😀", kReplacement})},
      {"utf8_byte_ff_strict", Utf8("中\xFF文"), conv_t::strict, kAllOff, arg_t::none,
       kUcs2WordsRefused, Contains("\xFF", "")},
      {"utf8_byte_ff_replacing", Utf8("中\xFF文"), conv_t::replacing, kAllOff, arg_t::none, kOk,
       Contains("\xFF", kReplacement)},
      {"utf8_cut_off_at_end_strict", Utf8("abc\xE4\xB8"), conv_t::strict, kAllOff, arg_t::none,
       kUcs2WordsRefused, Contains("\xE4\xB8", "")},
      {"utf8_cut_off_at_end_replacing", Utf8("abc\xE4\xB8"), conv_t::replacing, kAllOff,
       arg_t::none, kOk, Contains("\xE4\xB8", kReplacement)},
      {"utf8_overlong_and_surrogate_strict", Utf8("\xC0\xAF\xED\xA0\x80"), conv_t::strict, kAllOff,
       arg_t::none, kUcs2WordsRefused, Anything()},
      {"utf8_overlong_and_surrogate_replacing", Utf8("\xC0\xAF\xED\xA0\x80"), conv_t::replacing,
       kAllOff, arg_t::none, kOk, Contains("\xED\xA0\x80", kReplacement)},
      // friso takes a cut-off sequence's length from its lead byte; the word
      // holds only the bytes that the text has, and its length counts them.
      {"utf8_cut_off_3_byte_lead_strict", Utf8("a\xE0"), conv_t::strict, kAllOff, arg_t::none,
       kUcs2WordsRefused, Words({"a", "\xE0"})},
      {"utf8_cut_off_3_byte_lead_replacing", Utf8("a\xE0"), conv_t::replacing, kAllOff, arg_t::none,
       kOk, WordsByOut({"a", "\xE0"}, {"a", kReplacement})},
      {"utf8_byte_ff_at_end_strict", Utf8("x\xFF"), conv_t::strict, kAllOff, arg_t::none,
       kUcs2WordsRefused, Words({"x", "\xFF"})},
      {"utf8_byte_ff_at_end_replacing", Utf8("x\xFF"), conv_t::replacing, kAllOff, arg_t::none, kOk,
       WordsByOut({"x", "\xFF"}, {"x", kReplacement})},
      // friso reads C0 61 as one character and keeps only its first byte:
      // bytes next to an ill-formed sequence may be lost, never invented.
      {"utf8_lead_before_letter_strict", Utf8("\xC0\x61\xC1\x61"), conv_t::strict, kAllOff,
       arg_t::none, kUcs2WordsRefused, PiecesOf("\xC0\x61\xC1\x61")},
      {"utf8_lead_before_letter_replacing", Utf8("\xC0\x61\xC1\x61"), conv_t::replacing, kAllOff,
       arg_t::none, kOk, PiecesOf("\xC0\x61\xC1\x61")},
      // Distinct ill-formed words that repair to one UCS-2 word are one item,
      // with both counts; also a repaired word and a U+FFFD of the text, with
      // a well-formed word between them in the record's order.
      {"utf8_ill_formed_twins_replacing", Utf8("\xF5\x80\x80\x80 \xF6\x80\x80\x80"),
       conv_t::replacing, kAllOff, arg_t::none, kOk,
       WordsByOut({"\xF5\x80\x80\x80", "\xF6\x80\x80\x80"},
                  {Repeat(kReplacement, 4), Repeat(kReplacement, 4)})},
      {"utf8_ill_formed_twins_strict", Utf8("\xF5\x80\x80\x80 \xF6\x80\x80\x80"), conv_t::strict,
       kAllOff, arg_t::none, kUcs2WordsRefused, Words({"\xF5\x80\x80\x80", "\xF6\x80\x80\x80"})},
      {"utf8_ill_formed_twins_counted_together",
       Utf8("\xF5\x80\x80\x80，好，\xF6\x80\x80\x80\xF5\x80\x80\x80"), conv_t::replacing, kAllOff,
       arg_t::none, kOk,
       WordsByOut({"\xF5\x80\x80\x80", "，", "好", "，", "\xF6\x80\x80\x80", "\xF5\x80\x80\x80"},
                  {Repeat(kReplacement, 4), "，", "好", "，", Repeat(kReplacement, 4),
                   Repeat(kReplacement, 4)})},
      {"utf8_replacement_and_repaired_byte", Utf8(kReplacement + "，😀，\xFF"), conv_t::replacing,
       kAllOff, arg_t::none, kOk,
       WordsByOut({kReplacement, "，", "😀", "，", "\xFF"},
                  {kReplacement, "，", "😀", "，", kReplacement})},

      // Embedded NULs: the engine reads up to the first one.
      {"nul_inside", Both(std::string("中文\0abc", 10)), conv_t::strict, kAllOff, arg_t::none, kOk,
       Words({"中文"})},
      {"nul_first", Both(std::string("\0abc", 4)), conv_t::strict, kAllOff, arg_t::none, kNoWord,
       Anything()},
      // The character before the NUL is the text's last, which the line
      // joiner always keeps; friso makes a word of a line break.
      {"line_break_before_nul", Both(std::string("a\n\0b", 4)), conv_t::strict, kAllOff,
       arg_t::none, kOk, Words({"a", "\n"})},
      {"lone_surrogate_after_nul_strict", Ucs2(Units(std::u16string(u"中文\0\xD800", 4))),
       conv_t::strict, kAllOff, arg_t::none, kOk, Words({"中文"})},
      // friso reads a cut-off sequence past the NUL: what follows it must not
      // matter (the runner compares every such row with its cut).
      {"nul_after_cut_off_sequence",
       Utf8(std::string("a\xE0\0"
                        "3",
                        4)),
       conv_t::replacing, kAllOff, arg_t::none, kOk,
       WordsByOut({"a", "\xE0"}, {"a", kReplacement})},
      {"nuls_after_cut_off_sequence", Utf8(std::string("a\xE0\0\0", 4)), conv_t::replacing, kAllOff,
       arg_t::none, kOk, WordsByOut({"a", "\xE0"}, {"a", kReplacement})},
      {"nul_after_byte_ff", Utf8(std::string("x\xFF\0abcdefgh", 11)), conv_t::strict, kAllOff,
       arg_t::none, kUcs2WordsRefused, Words({"x", "\xFF"})},
      {"nul_after_lead_then_han", Utf8(std::string("\xF0\0中文", 8)), conv_t::replacing, kAllOff,
       arg_t::none, kOk, WordsByOut({"\xF0"}, {kReplacement})},

      // A byte-order mark alone is one character, and friso keeps it as a word.
      {"bom_alone_ucs2", Ucs2({0xFEFF}), conv_t::strict, kAllOff, arg_t::none, kOk,
       Words({"\xEF\xBB\xBF"})},
      {"swapped_bom_alone_ucs2", Ucs2({0xFFFE}), conv_t::strict, kAllOff, arg_t::none, kOk,
       Words({"\xEF\xBB\xBF"})},
      {"bom_alone_utf8", Utf8("\xEF\xBB\xBF"), conv_t::strict, kAllOff, arg_t::none, kOk,
       Words({"\xEF\xBB\xBF"})},

      // One and two characters pass normalisation unchanged.
      {"one_han", Both("中"), conv_t::strict, kAllOff, arg_t::none, kOk, Words({"中"})},
      {"one_letter", Both("a"), conv_t::strict, kAllOff, arg_t::none, kOk, Words({"a"})},
      {"one_space", Both(" "), conv_t::strict, kAllOff, arg_t::none, kNoWord, Anything()},
      {"two_han", Both("中文"), conv_t::strict, kAllOff, arg_t::none, kOk, Words({"中文"})},
      {"cr_lf", Both("\r\n"), conv_t::strict, kAllOff, arg_t::none, kOk, Words({"\r", "\n"})},

      // Very long words: friso cuts runs of one kind into tokens of at most
      // 63 bytes.
      {"10000_letters", Both(letters), conv_t::strict, kAllOff, arg_t::none, kOk, Run("a", 10000)},
      {"10000_digits", Both(digits), conv_t::strict, kAllOff, arg_t::none, kOk, Run("7", 10000)},
      {"10000_digits_clr_digit", Both(digits), conv_t::strict, Flags(1, 0, 0), arg_t::none, kNoWord,
       Anything()},
      {"10000_han", Both(Repeat("中", 10000)), conv_t::strict, kAllOff, arg_t::none, kOk,
       Run("中", 30000)},
      // A number with a unit after it is one word, which friso lets grow past
      // the 63 bytes that its token holds.
      {"61_digits_then_unit", Both(std::string(61, '6') + "年"), conv_t::strict, kAllOff,
       arg_t::none, kOk, Words({std::string(61, '6') + "年"})},
      {"63_digits_then_unit", Both(std::string(63, '6') + "年"), conv_t::strict, kAllOff,
       arg_t::none, kOk, Words({std::string(63, '6') + "年"})},
      {"megabyte_one_line", Both(Repeat(kSentence, kSentenceRepeats)), conv_t::strict, kAllOff,
       arg_t::none, kOk, SentenceRepeated(kSentenceRepeats)},

      // Every option value: any non-zero value is on; NULL options drop nothing.
      {"options_null", Both(kOptionsText), conv_t::strict, std::nullopt, arg_t::none, kOk,
       Words(kAllWords)},
      {"options_all_0", Both(kOptionsText), conv_t::strict, kAllOff, arg_t::none, kOk,
       Words(kAllWords)},
      {"clr_digit_1", Both(kOptionsText), conv_t::strict, Flags(1, 0, 0), arg_t::none, kOk,
       Words(kNoDigits)},
      {"clr_digit_2", Both(kOptionsText), conv_t::strict, Flags(2, 0, 0), arg_t::none, kOk,
       Words(kNoDigits)},
      {"clr_digit_ffffffff", Both(kOptionsText), conv_t::strict, Flags(0xFFFFFFFF, 0, 0),
       arg_t::none, kOk, Words(kNoDigits)},
      {"clr_alpha_1", Both(kOptionsText), conv_t::strict, Flags(0, 1, 0), arg_t::none, kOk,
       Words(kNoAlpha)},
      {"clr_alpha_2", Both(kOptionsText), conv_t::strict, Flags(0, 2, 0), arg_t::none, kOk,
       Words(kNoAlpha)},
      {"clr_alpha_ffffffff", Both(kOptionsText), conv_t::strict, Flags(0, 0xFFFFFFFF, 0),
       arg_t::none, kOk, Words(kNoAlpha)},
      {"clr_alnum_1", Both(kOptionsText), conv_t::strict, Flags(0, 0, 1), arg_t::none, kOk,
       Words(kOnlyHan)},
      {"clr_alnum_2", Both(kOptionsText), conv_t::strict, Flags(0, 0, 2), arg_t::none, kOk,
       Words(kOnlyHan)},
      {"clr_alnum_ffffffff", Both(kOptionsText), conv_t::strict, Flags(0, 0, 0xFFFFFFFF),
       arg_t::none, kOk, Words(kOnlyHan)},
      {"all_flags_ffffffff", Both(kOptionsText), conv_t::strict,
       Flags(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), arg_t::none, kOk, Words(kOnlyHan)},
      {"every_word_dropped", Both("abc def"), conv_t::strict, Flags(0, 1, 0), arg_t::none, kNoWord,
       Anything()},
  };
}

// ---------------------------------------------------------------------------
// Running one row on one road
// ---------------------------------------------------------------------------

class BadInputTest : public ::testing::TestWithParam<row_t> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &replacing_ctx_), 0);
    ASSERT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &strict_), 0);
    ASSERT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, replacing_ctx_, &replacing_), 0);
  }
  static void TearDownTestSuite() {
    kavri_cwseg_destroy(&strict_);
    kavri_cwseg_destroy(&replacing_);
    kavri_cscvt_destroy(&replacing_ctx_);
  }

  void RunRoad(const road_t &road, const row_t &row, const void *text, uint64_t length);

  static void *replacing_ctx_;
  static kavri_cwseg_handle_t *strict_;
  static kavri_cwseg_handle_t *replacing_;
};

void *BadInputTest::replacing_ctx_ = nullptr;
kavri_cwseg_handle_t *BadInputTest::strict_ = nullptr;
kavri_cwseg_handle_t *BadInputTest::replacing_ = nullptr;

int32_t Expected(const expected_rc_t &rc, bool raw, encoding_t out) {
  if (raw) return out == encoding_t::utf8 ? rc.raw_utf8 : rc.raw_ucs2;
  return out == encoding_t::utf8 ? rc.freq_utf8 : rc.freq_ucs2;
}

std::string Word(encoding_t out, const void *word, uint32_t length) {
  return kavri_hardening::WordKey(out, word, length);
}

// Both calls of `road` on the first `cut` units of `text`, digested.
kavri_hardening::digest_t CutDigest(const road_t &road, kavri_cwseg_handle_t *handle,
                                    const kavri_cwseg_options_t *options, const void *text,
                                    size_t cut) {
  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = 0;
  kavri_cwseg_wordfreq_list_t *list = nullptr;
  const int32_t raw_rc = road.raw(handle, options, text, cut, &items, &count);
  const int32_t freq_rc = road.freq(handle, options, text, cut, &list);
  const kavri_hardening::digest_t digest =
      kavri_hardening::Digest(road.out, raw_rc, items, count, freq_rc, list);
  if (raw_rc == 0) road.recycle_raw(&items, count);
  if (freq_rc == 0) road.recycle_freq(&list);
  return digest;
}

// A UCS-2-word record against the UTF-8-word record of the same text.
std::string Ucs2RecordAgainstUtf8(const road_t &road, kavri_cwseg_handle_t *handle,
                                  const kavri_cwseg_options_t *options, const void *text,
                                  uint64_t length, const kavri_cwseg_wordfreq_list_t &ucs2,
                                  void *ctx) {
  const road_t &sibling = kavri_hardening::Utf8WordsRoad(road);
  kavri_cwseg_wordfreq_list_t *utf8 = nullptr;
  if (sibling.freq(handle, options, text, length, &utf8) != 0) {
    return std::string(sibling.freq_name) + " failed on the same text";
  }
  std::string bad = kavri_hardening::CheckUcs2RecordAgainstUtf8(ctx, &ucs2, utf8);
  sibling.recycle_freq(&utf8);
  return bad;
}

// Something the calls must leave alone when they refuse a non-NULL pointer.
kavri_cwseg_rawword_t g_host_items[1];
kavri_cwseg_wordfreq_list_t g_host_list;
constexpr uint64_t kHostCount = 0xC0FFEE;

void BadInputTest::RunRoad(const road_t &road, const row_t &row, const void *text,
                           uint64_t length) {
  kavri_cwseg_handle_t *const conv_handle = row.conv == conv_t::replacing ? replacing_ : strict_;
  kavri_cwseg_handle_t *handle = row.arg == arg_t::null_handle ? nullptr : conv_handle;
  const kavri_cwseg_options_t *options = row.options ? &*row.options : nullptr;
  const void *call_text = row.arg == arg_t::null_text ? nullptr : text;
  const uint64_t call_length = row.arg == arg_t::zero_length ? 0 : length;
  kavri_cwseg_rawword_t *const items_before =
      row.arg == arg_t::result_not_null ? g_host_items : nullptr;
  kavri_cwseg_wordfreq_list_t *const list_before =
      row.arg == arg_t::result_not_null ? &g_host_list : nullptr;
  const bool well_formed = kavri_hardening::EngineTextWellFormed(road.in, text, length);

  // Raw call.
  kavri_cwseg_rawword_t *items = items_before;
  uint64_t count = kHostCount;
  const int32_t raw_expected = Expected(row.rc, true, road.out);
  const int32_t raw_rc = road.raw(handle, options, call_text, call_length,
                                  row.arg == arg_t::null_result ? nullptr : &items,
                                  row.arg == arg_t::null_count ? nullptr : &count);
  EXPECT_EQ(raw_rc, raw_expected) << road.raw_name;
  if (raw_rc != 0) {
    EXPECT_EQ(items, items_before) << road.raw_name << " changed the item pointer";
    EXPECT_EQ(count, kHostCount) << road.raw_name << " changed the count";
  } else {
    EXPECT_EQ(kavri_hardening::CheckRaw(road.out, items, count, well_formed, options), "")
        << road.raw_name;
    outcome_t o{road.out, true, {}, {}};
    for (uint64_t i = 0; i < count; ++i)
      o.words.push_back(Word(road.out, items[i].word, items[i].length));
    EXPECT_EQ(row.check(o), "") << road.raw_name;
  }

  // Word-frequency call.
  kavri_cwseg_wordfreq_list_t *list = list_before;
  int32_t freq_rc = -1;
  const int32_t freq_expected = Expected(row.rc, false, road.out);
  if (freq_expected != kNotRun) {
    freq_rc = road.freq(handle, options, call_text, call_length,
                        row.arg == arg_t::null_result ? nullptr : &list);
    EXPECT_EQ(freq_rc, freq_expected) << road.freq_name;
    if (freq_rc != 0) {
      EXPECT_EQ(list, list_before) << road.freq_name << " changed the record pointer";
    } else {
      EXPECT_EQ(kavri_hardening::CheckFrequencies(road.out, list, well_formed, options), "")
          << road.freq_name;
      outcome_t o{road.out, false, {}, {}};
      for (uint32_t i = 0; i < list->count; ++i) {
        o.words.push_back(Word(road.out, list->items[i].word, list->items[i].length));
        o.freqs.push_back(list->items[i].freq);
      }
      EXPECT_EQ(row.check(o), "") << road.freq_name;
      if (road.out == encoding_t::ucs2) {
        EXPECT_EQ(Ucs2RecordAgainstUtf8(road, conv_handle, options, call_text, call_length, *list,
                                        row.conv == conv_t::replacing ? replacing_ctx_ : nullptr),
                  "")
            << road.freq_name;
      }
    }
    if (row.arg == arg_t::none) {
      EXPECT_EQ(kavri_hardening::CheckAgreement(road.out, raw_rc, items, count, freq_rc, list,
                                                well_formed),
                "")
          << road.raw_name << " / " << road.freq_name;
    }
  }

  // Joining never pairs two lone surrogates.
  if (road.in == encoding_t::ucs2 && row.arg == arg_t::none) {
    EXPECT_EQ(kavri_hardening::CheckSupplementaryFromText(
                  kavri_hardening::Digest(road.out, raw_rc, items, count, freq_rc, list),
                  static_cast<const uint16_t *>(text), length),
              "")
        << road.raw_name << " / " << road.freq_name;
  }

  // Nothing after the first NUL matters.
  const size_t cut = kavri_hardening::FirstNul(road.in, text, length);
  if (row.arg == arg_t::none && cut != 0 && cut < length) {
    const kavri_hardening::digest_t whole =
        kavri_hardening::Digest(road.out, raw_rc, items, count, freq_rc, list);
    EXPECT_EQ(CutDigest(road, handle, options, text, cut), whole)
        << road.raw_name << " / " << road.freq_name << ": the text and its cut at the first NUL"
        << " give different words";
  }

  if (raw_rc == 0) {
    EXPECT_EQ(road.recycle_raw(&items, count), 0);
    EXPECT_EQ(items, nullptr);
  }
  if (freq_rc == 0) {
    EXPECT_EQ(road.recycle_freq(&list), 0);
    EXPECT_EQ(list, nullptr);
  }
}

TEST_P(BadInputTest, EveryRoadGivesTheExpectedResult) {
  const row_t &row = GetParam();
  ASSERT_NE(strict_, nullptr);
  int roads_run = 0;
  for (const road_t &road : kavri_hardening::kRoads) {
    if (road.in == encoding_t::utf8 && row.text.utf8) {
      RunRoad(road, row, row.text.utf8->data(), row.text.utf8->size());
      ++roads_run;
    }
    if (road.in == encoding_t::ucs2 && row.text.ucs2) {
      RunRoad(road, row, row.text.ucs2->data(), row.text.ucs2->size());
      ++roads_run;
    }
  }
  EXPECT_GT(roads_run, 0) << "the row has no text";
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<row_t> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The handle and release calls with degenerate arguments
// ---------------------------------------------------------------------------

TEST(BadArgumentsTest, InitRefusesNullAndOccupiedHandleVariables) {
  EXPECT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, nullptr), -1);
  auto *occupied = reinterpret_cast<kavri_cwseg_handle_t *>(&g_host_list);
  kavri_cwseg_handle_t *handle = occupied;
  EXPECT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &handle), -1);
  EXPECT_EQ(handle, occupied);
}

TEST(BadArgumentsTest, ReleaseCallsAcceptNullAndEmptyVariables) {
  kavri_cwseg_rawword_t *no_items = nullptr;
  kavri_cwseg_wordfreq_list_t *no_list = nullptr;
  kavri_cwseg_handle_t *no_handle = nullptr;
  const struct {
    const char *name;
    std::function<int32_t()> call;
  } calls[] = {
      {"recycle_raw(NULL)", [] { return kavri_cwseg_recycle_raw(nullptr, 5); }},
      {"recycle_raw(&NULL)", [&] { return kavri_cwseg_recycle_raw(&no_items, 5); }},
      {"recycle_utf8_raw(NULL)", [] { return kavri_cwseg_recycle_utf8_raw(nullptr, 5); }},
      {"recycle_utf8_raw(&NULL)", [&] { return kavri_cwseg_recycle_utf8_raw(&no_items, 5); }},
      {"recycle(NULL)", [] { return kavri_cwseg_recycle(nullptr); }},
      {"recycle(&NULL)", [&] { return kavri_cwseg_recycle(&no_list); }},
      {"recycle_utf8(NULL)", [] { return kavri_cwseg_recycle_utf8(nullptr); }},
      {"recycle_utf8(&NULL)", [&] { return kavri_cwseg_recycle_utf8(&no_list); }},
      {"destroy(NULL)", [] { return kavri_cwseg_destroy(nullptr); }},
      {"destroy(&NULL)", [&] { return kavri_cwseg_destroy(&no_handle); }},
  };
  for (const auto &c : calls) EXPECT_EQ(c.call(), 0) << c.name;
  EXPECT_EQ(no_items, nullptr);
  EXPECT_EQ(no_list, nullptr);
  EXPECT_EQ(no_handle, nullptr);
}

}  // namespace
