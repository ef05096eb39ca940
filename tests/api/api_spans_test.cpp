// The four span calls end to end, through the library as a host links it.
// The configuration comes from KAVRI_SPANS_CONF_DIR (KAVRI_CONF_DIR when it
// is unset): the tests run this program for friso and for the fast engine,
// with the default settings and with friso's secondary split, one engine per
// process.  That both engines give the same spans on the same texts is the
// engine comparisons' part (tests/engine_diff/).
//   - spans_table_test: hand-checked spans (default settings);
//   - spans_property_test: every rule of the spans over the tests' real text
//     and generated hostile text, on every span call, with a strict and a
//     replacing converter context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../fast/fast_hostile_text.h"
#include "../support/span_rules.h"
#include "api_support.h"
#include "kavri_cscvt.h"

namespace {

using namespace kavri_api_test;

std::string ConfDir() {
  const char *dir = std::getenv("KAVRI_SPANS_CONF_DIR");
  return dir != nullptr && *dir != '\0' ? dir : KAVRI_CONF_DIR;
}

// Whether the configuration turns friso's secondary split of latin words on:
// only then may a word's span hold the spans before it.
bool SplitsLatinWords(const std::string &conf_dir) {
  std::ifstream in(conf_dir + "friso.ini");
  bool on = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("friso.en_sseg", 0) != 0) continue;
    const size_t equals = line.find('=');
    on = equals != std::string::npos && line.find('1', equals) != std::string::npos;
  }
  return on;
}

// A strict and a replacing handle on the configuration, for the suite.
class spans_fixture_t : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &replacing_ctx_);
    ok_ = kavri_cwseg_init(ConfDir().c_str(), nullptr, &strict_) == 0 &&
          kavri_cwseg_init(ConfDir().c_str(), replacing_ctx_, &replacing_) == 0;
  }
  static void TearDownTestSuite() {
    kavri_cwseg_destroy(&strict_);
    kavri_cwseg_destroy(&replacing_);
    kavri_cscvt_destroy(&replacing_ctx_);
  }
  void SetUp() override { ASSERT_TRUE(ok_) << "no handles on " << ConfDir(); }

  static kavri_cwseg_handle_t *strict() { return strict_; }
  static kavri_cwseg_handle_t *replacing() { return replacing_; }

 private:
  static inline void *replacing_ctx_ = nullptr;
  static inline kavri_cwseg_handle_t *strict_ = nullptr;
  static inline kavri_cwseg_handle_t *replacing_ = nullptr;
  static inline bool ok_ = false;
};

const kavri_cwseg_options_t kAllOff{0, 0, 0};
const kavri_cwseg_options_t kDigit{1, 0, 0};
const kavri_cwseg_options_t kAllOn{1, 1, 1};

// ===========================================================================
// Hand-checked spans
// ===========================================================================

struct expected_span_t {
  std::string word;  // UTF-8; UCS-2 words are compared decoded
  uint64_t start;
  uint64_t end;
};

struct table_row_t {
  const char *name;
  bool ucs2_in;
  std::vector<uint16_t> units;  // the text of a UCS-2 row
  std::string bytes;            // the text of a UTF-8 row
  const kavri_cwseg_options_t *options;
  bool replacing;
  std::vector<expected_span_t> spans;  // none: the call fails
  // The words of the calls that return UCS-2 where they differ (a replaced
  // ill-formed byte); empty when they are the same.
  std::vector<std::string> ucs2_words;
};

void PrintTo(const table_row_t &row, std::ostream *os) { *os << row.name; }

table_row_t Utf8Row(const char *name, std::string text, std::vector<expected_span_t> spans,
                    const kavri_cwseg_options_t *options = &kAllOff, bool replacing = false,
                    std::vector<std::string> ucs2_words = {}) {
  return {name,
          false,
          {},
          std::move(text),
          options,
          replacing,
          std::move(spans),
          std::move(ucs2_words)};
}
table_row_t Ucs2Row(const char *name, std::vector<uint16_t> units,
                    std::vector<expected_span_t> spans, bool replacing = false) {
  return {name, true, std::move(units), {}, &kAllOff, replacing, std::move(spans), {}};
}

const std::string kHan = "\xe4\xb8\xad";       // 中
const std::string kGuo = "\xe5\x9b\xbd";       // 国
const std::string kGrin = "\xf0\x9f\x98\x80";  // U+1F600
const std::string kFffd = "\xef\xbf\xbd";

std::vector<table_row_t> TableRows() {
  return {
      Utf8Row("word_across_a_line_break", "中华人\n民共和国",
              {{"中华", 0, 6}, {"人民共和国", 6, 22}}),
      Utf8Row("blank_dropped_before_a_blank_kept_between_letters", "hello  world",
              {{"hello", 0, 5}, {"world", 7, 12}}),
      Utf8Row("blank_between_han_dropped_inside_the_word", "中 国", {{"中国", 0, 7}}),
      Utf8Row("full_width_and_upper_case_joined_in_utf8", "ＡＢＣ Def", {{"abcdef", 0, 13}}),
      Ucs2Row("full_width_and_upper_case_apart_in_ucs2", Utf16Of("ＡＢＣ Def"),
              {{"abc", 0, 3}, {"def", 4, 7}}),
      Utf8Row("kept_line_break_spans_cr_lf", "1\r\n2", {{"1", 0, 1}, {"\n", 1, 3}, {"2", 3, 4}}),
      Ucs2Row("kept_line_break_spans_cr_lf_ucs2", Utf16Of("1\r\n2"),
              {{"1", 0, 1}, {"\n", 1, 3}, {"2", 3, 4}}),
      Utf8Row("kept_lf_alone", "3\n4", {{"3", 0, 1}, {"\n", 1, 2}, {"4", 2, 3}}),
      Utf8Row("kept_line_break_after_dropped_ones", "5\n\r\n6",
              {{"5", 0, 1}, {"\n", 2, 4}, {"6", 4, 5}}),
      Ucs2Row("byte_order_mark_counts", {0xFEFF, 0x4E2D, 0x56FD},
              {{"\xef\xbb\xbf", 0, 1}, {kHan + kGuo, 1, 3}}),
      Ucs2Row("swapped_text_indexed_as_held", {0xFFFE, 0x2D4E, 0xFD56},
              {{"\xef\xbb\xbf", 0, 1}, {kHan + kGuo, 1, 3}}),
      Ucs2Row("surrogate_pair_is_two_units", {0x4E2D, 0xD83D, 0xDE00, 0x56FD},
              {{kHan, 0, 1}, {kGrin, 1, 3}, {kGuo, 3, 4}}),
      Utf8Row("surrogate_pair_is_four_bytes", kHan + kGrin + kGuo,
              {{kHan, 0, 3}, {kGrin, 3, 7}, {kGuo, 7, 10}}),
      Ucs2Row("replaced_lone_surrogate", {0x4E2D, 0xD800, 0x56FD},
              {{kHan, 0, 1}, {kFffd, 1, 2}, {kGuo, 2, 3}}, true),
      Utf8Row("replaced_ill_formed_byte", kHan + "\x80" + kGuo,
              {{kHan, 0, 3}, {"\x80", 3, 4}, {kGuo, 4, 7}}, &kAllOff, true, {kHan, kFffd, kGuo}),
      Utf8Row("filters_off", "abc。123。中国",
              {{"abc", 0, 3}, {"。", 3, 6}, {"123", 6, 9}, {"。", 9, 12}, {"中国", 12, 18}}),
      Utf8Row("filter_drops_a_word_but_not_the_places_after", "abc。123。中国",
              {{"abc", 0, 3}, {"。", 3, 6}, {"。", 9, 12}, {"中国", 12, 18}}, &kDigit),
      Utf8Row("every_word_dropped", "abc 123", {}, &kAllOn),
      Utf8Row("word_at_the_very_end", "我们在北京",
              {{"我们", 0, 6}, {"在", 6, 9}, {"北京", 9, 15}}),
      Utf8Row("only_spaces", "   ", {}),
      Utf8Row("only_blanks_keeps_the_first_and_the_last", "\t \t", {{"\t", 0, 1}, {"\t", 2, 3}}),
      Utf8Row("nul_ends_the_text", std::string("中国\0人民", 13), {{"中国", 0, 6}}),
  };
}

class spans_table_test : public spans_fixture_t,
                         public ::testing::WithParamInterface<table_row_t> {};

TEST_P(spans_table_test, EveryCallOfTheEncodingGivesTheHandCheckedSpans) {
  const table_row_t &row = GetParam();
  kavri_cwseg_handle_t *handle = row.replacing ? replacing() : strict();
  for (const span_call_info_t &call : kSpanCalls) {
    if (call.ucs2_in != row.ucs2_in) continue;
    SCOPED_TRACE(call.name);
    const span_outcome_t got =
        row.ucs2_in
            ? SegmentSpans(call.id, handle, row.options, row.units.data(), row.units.size())
            : SegmentSpans(call.id, handle, row.options, row.bytes.data(), row.bytes.size());
    if (row.spans.empty()) {
      EXPECT_EQ(got.outcome.rc, -1);
      EXPECT_TRUE(got.outcome.untouched);
      continue;
    }
    ASSERT_EQ(got.outcome.rc, 0);
    ASSERT_EQ(got.outcome.words.size(), row.spans.size()) << got.outcome;
    for (size_t i = 0; i < row.spans.size(); ++i) {
      const std::string &word =
          call.ucs2_out && !row.ucs2_words.empty() ? row.ucs2_words[i] : row.spans[i].word;
      EXPECT_EQ(got.outcome.words[i].utf8, word) << "word " << i;
      EXPECT_EQ(got.places[i], (place_t{row.spans[i].start, row.spans[i].end}))
          << "word " << i << " \"" << word << "\" at [" << got.places[i].start << ", "
          << got.places[i].end << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(hand_checked, spans_table_test, ::testing::ValuesIn(TableRows()),
                         [](const ::testing::TestParamInfo<table_row_t> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(spans_fixture_t, StrictContextFailsWhereTheRawCallFails) {
  const std::vector<uint16_t> lone = {0x4E2D, 0xDC00, 0x56FD};
  const std::string ill_formed = kHan + "\x80" + kGuo;
  for (const span_call_info_t &call : kSpanCalls) {
    SCOPED_TRACE(call.name);
    const span_outcome_t got =
        call.ucs2_in
            ? SegmentSpans(call.id, strict(), nullptr, lone.data(), lone.size())
            : SegmentSpans(call.id, strict(), nullptr, ill_formed.data(), ill_formed.size());
    // UCS-2 text with a lone surrogate and UCS-2 words of ill-formed UTF-8
    // are refused; UTF-8 words of UTF-8 text are the text's bytes.
    const bool refused = call.ucs2_in || call.ucs2_out;
    EXPECT_EQ(got.outcome.rc, refused ? -1 : 0);
    if (refused) {
      EXPECT_TRUE(got.outcome.untouched);
    }
  }
}

TEST_F(spans_fixture_t, ReleaseCallsClearThePointerAndAcceptNull) {
  const std::string text = "中国人民";
  for (const span_call_info_t &call : kSpanCalls) {
    SCOPED_TRACE(call.name);
    kavri_cwseg_span_t *items = nullptr;
    uint64_t count = 0;
    const std::vector<uint16_t> units = Utf16Of(text);
    ASSERT_EQ(
        call.ucs2_in
            ? CallSpans(call.id, strict(), nullptr, units.data(), units.size(), &items, &count)
            : CallSpans(call.id, strict(), nullptr, text.data(), text.size(), &items, &count),
        0);
    kavri_cwseg_span_t *held = items;
    // A result pointer that holds a result is refused, and left alone.
    EXPECT_EQ(CallSpans(call.id, strict(), nullptr,
                        call.ucs2_in ? static_cast<const void *>(units.data()) : text.data(),
                        call.ucs2_in ? units.size() : text.size(), &items, &count),
              -1);
    EXPECT_EQ(items, held);
    EXPECT_EQ(RecycleSpans(call.id, &items, count), 0);
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(RecycleSpans(call.id, &items, count), 0);
    EXPECT_EQ(RecycleSpans(call.id, nullptr, count), 0);
  }
}

// ===========================================================================
// Properties over real and hostile text
// ===========================================================================

// Bytes outside printable ASCII as \x escapes, for a failure's report.
std::string Escaped(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      static const char kDigits[] = "0123456789abcdef";
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    }
  }
  return out;
}

// The caller's text in the encoding of a span call.
struct host_text_t {
  bool ucs2 = false;
  std::string bytes;
  std::vector<uint16_t> units;

  size_t Size() const { return ucs2 ? units.size() : bytes.size(); }
  const void *Data() const { return ucs2 ? static_cast<const void *>(units.data()) : bytes.data(); }
  kavri_test::span_text_t Read() const {
    return ucs2 ? kavri_test::span_text_t::Ucs2(units.data(), units.size())
                : kavri_test::span_text_t::Utf8(bytes.data(), bytes.size());
  }
};

// The first broken rule of one span call's result on `text`, or "".
std::string BrokenRule(const span_call_info_t &call, const kavri_test::span_text_t &text,
                       const span_outcome_t &got, const outcome_t &raw, bool may_nest) {
  if (!(got.outcome == raw)) return "the words differ from the raw call's";
  if (got.outcome.rc != 0) return "";
  std::vector<kavri_test::span_place_t> places;
  std::vector<std::string> words;
  for (size_t i = 0; i < got.places.size(); ++i) {
    places.push_back({got.places[i].start, got.places[i].end});
    words.push_back(got.outcome.words[i].utf8);
  }
  return kavri_test::BrokenSpanRule(text, places, call.ucs2_out ? nullptr : &words, may_nest);
}

class spans_property_test : public spans_fixture_t {
 protected:
  // Every span call on `text`, every option record, both contexts: the
  // first broken rule, or "".
  static std::string Check(const host_text_t &host, bool may_nest) {
    const kavri_test::span_text_t text = host.Read();
    for (kavri_cwseg_handle_t *handle : {strict(), replacing()}) {
      for (const kavri_cwseg_options_t *options : {&kAllOff, &kDigit, &kAllOn}) {
        std::vector<place_t> utf8_words_places;
        for (const span_call_info_t &call : kSpanCalls) {
          if (call.ucs2_in != host.ucs2) continue;
          const span_outcome_t got =
              SegmentSpans(call.id, handle, options, host.Data(), host.Size());
          const outcome_t raw = SegmentRaw(call.raw, handle, options, host.Data(), host.Size());
          std::string broken = BrokenRule(call, text, got, raw, may_nest);
          // UCS-2 words stand where the UTF-8 words of the same text stand.
          if (broken.empty() && got.outcome.rc == 0 && !call.ucs2_out) {
            utf8_words_places = got.places;
          }
          if (!broken.empty()) {
            return std::string(call.name) + (handle == strict() ? " strict" : " replacing") + ": " +
                   broken;
          }
        }
        for (const span_call_info_t &call : kSpanCalls) {
          if (call.ucs2_in != host.ucs2 || !call.ucs2_out || utf8_words_places.empty()) continue;
          const span_outcome_t got =
              SegmentSpans(call.id, handle, options, host.Data(), host.Size());
          if (got.outcome.rc == 0 && got.places != utf8_words_places) {
            return std::string(call.name) + ": not the places of the UTF-8 words";
          }
        }
      }
    }
    return "";
  }

  static host_text_t Utf8Text(std::string bytes) {
    host_text_t t;
    t.bytes = std::move(bytes);
    return t;
  }
  static host_text_t Ucs2Text(std::vector<uint16_t> units) {
    host_text_t t;
    t.ucs2 = true;
    t.units = std::move(units);
    return t;
  }
  // The bytes taken two at a time as 16-bit units: lone surrogates, swapped
  // byte-order marks and characters of every plane.
  static std::vector<uint16_t> UnitsOfBytes(const std::string &bytes) {
    std::vector<uint16_t> units(bytes.size() / 2);
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return units;
  }
};

TEST_F(spans_property_test, RealTextKeepsEveryRuleOnEveryCall) {
  const bool nest = SplitsLatinWords(ConfDir());
  const std::vector<std::string> lines = RealLines(90);
  ASSERT_EQ(lines.size(), 90u);
  for (const std::string &text : RealTexts(lines, 6)) {
    ASSERT_EQ(Check(Utf8Text(text), nest), "") << text;
    ASSERT_EQ(Check(Ucs2Text(Utf16Of(text)), nest), "") << text;
    // A swapped copy with its byte-order mark is indexed as held.
    std::vector<uint16_t> swapped = {0xFFFE};
    for (uint16_t u : Utf16Of(text)) swapped.push_back(static_cast<uint16_t>((u << 8) | (u >> 8)));
    ASSERT_EQ(Check(Ucs2Text(swapped), nest), "") << text;
  }
}

TEST_F(spans_property_test, HostileTextKeepsEveryRuleOnEveryCall) {
  const bool nest = SplitsLatinWords(ConfDir());
  fast_test::hostile_text_t generator(std::string(KAVRI_CONF_DIR) + "dict/", 22);
  ASSERT_TRUE(generator.Loaded());
  for (int i = 0; i < 120; ++i) {
    const std::string text = generator.Text(4 + i % 24);
    ASSERT_EQ(Check(Utf8Text(text), nest), "") << Escaped(text);
    ASSERT_EQ(Check(Ucs2Text(UnitsOfBytes(text)), nest), "") << Escaped(text);
    if (i % 4 == 0) {
      // A NUL ends the text: what follows it changes nothing.
      std::string cut = text.substr(0, text.size() / 2);
      const size_t nul = cut.size();
      cut += '\0';
      cut += text;
      ASSERT_EQ(Check(Utf8Text(cut), nest), "") << Escaped(cut);
      const span_outcome_t whole =
          SegmentSpans(span_call_t::utf8, strict(), nullptr, cut.data(), cut.size());
      const span_outcome_t before =
          SegmentSpans(span_call_t::utf8, strict(), nullptr, cut.data(), nul);
      EXPECT_EQ(whole.outcome, before.outcome);
      EXPECT_EQ(whole.places, before.places);
    }
  }
}

// Every span call on several threads at once, on one handle, gives what it
// gives on one: friso's hints come from lexicon entries that every task
// writes, and the places must not depend on another thread's text.
TEST_F(spans_property_test, ManyThreadsGiveTheSpansOfOne) {
  const std::vector<std::string> lines = RealLines(48);
  ASSERT_EQ(lines.size(), 48u);
  std::vector<host_text_t> texts;
  for (const std::string &text : RealTexts(lines, 4)) {
    texts.push_back(Utf8Text(text));
    texts.push_back(Ucs2Text(Utf16Of(text)));
  }
  const auto all = [&texts]() {
    std::vector<span_outcome_t> got;
    for (int round = 0; round < 3; ++round) {
      for (const host_text_t &text : texts) {
        for (const span_call_info_t &call : kSpanCalls) {
          if (call.ucs2_in != text.ucs2) continue;
          got.push_back(SegmentSpans(call.id, strict(), nullptr, text.Data(), text.Size()));
        }
      }
    }
    return got;
  };
  const std::vector<span_outcome_t> expected = all();
  constexpr int kThreads = 4;
  std::vector<std::vector<span_outcome_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { got[t] = all(); });
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(got[t][i].outcome, expected[i].outcome) << "thread " << t << ", call " << i;
      EXPECT_EQ(got[t][i].places, expected[i].places) << "thread " << t << ", call " << i;
    }
  }
}

}  // namespace
