// Shared by the end-to-end tests of the exported calls: the table of the nine
// segmentation calls and of the four span calls, a runner that makes one call, copies what came back
// into plain values and releases it with the matching call, texts made of
// the test text, a UTF-8/UTF-16 codec of the tests' own (so that expectations
// never pass through the converter under test) and a fixture holding one
// handle.
#ifndef KAVRI_API_SUPPORT_H
#define KAVRI_API_SUPPORT_H

#include "kavri_cwseg.h"
#include "../support/kavri_test_text.h"
#include "../support/test_codec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kavri_api_test {

// The tests' own codec.
using kavri_test::AppendUtf8;
using kavri_test::Utf16Of;
using kavri_test::Utf8Of;

// ===========================================================================
// Real text
// ===========================================================================

// `count` lines of the test texts: the first two thirds of it from the
// Simplified text, the rest from the Traditional one, without line ends.
inline std::vector<std::string> RealLines(size_t count) {
  std::vector<std::string> lines =
      kavri_test::TestTextLines(kavri_test::kSimplifiedText, count - count / 3);
  for (std::string &line : kavri_test::TestTextLines(kavri_test::kTraditionalText, count / 3)) {
    lines.push_back(std::move(line));
  }
  return lines;
}

// The manual pages hold Latin words and digits but few of the forms that the
// filters and the normaliser's letter, numeral and dot rules act on; this
// line has them all.
inline constexpr char kMixedLine[] =
    "据 Reuters 报道，2023 年 GDP 增长 5.2%，iPhone15 售价 799.99 美元。 v2.0 ok abc123 x1.2 ...";

// Texts of `per_text` lines each, the lines joined by LF or CR LF in turn,
// with the mixed line inside every text.
inline std::vector<std::string> RealTexts(const std::vector<std::string> &lines,
                                          size_t per_text) {
  std::vector<std::string> texts;
  for (size_t first = 0; first < lines.size(); first += per_text) {
    std::string text;
    for (size_t i = first; i < lines.size() && i < first + per_text; ++i) {
      if (i != first) text += (i % 2 == 0) ? "\n" : "\r\n";
      text += lines[i];
      if (i == first + per_text / 2) text += std::string("\n") + kMixedLine;
    }
    texts.push_back(text);
  }
  return texts;
}

// ===========================================================================
// The nine calls
// ===========================================================================

enum class call_t : size_t {
  ucs2_raw,
  ucs2_to_utf8_raw,
  utf8_raw,
  utf8_2_ucs2_raw,
  seg,
  seg_ucs2,
  seg_ucs2_to_utf8,
  seg_utf8,
  seg_utf8_2_ucs2,
};

struct call_info_t {
  call_t id;
  const char *name;
  bool ucs2_in;
  bool ucs2_out;
  bool raw;
};

inline constexpr call_info_t kCalls[] = {
    {call_t::ucs2_raw, "kavri_cwseg_seg_ucs2_raw", true, true, true},
    {call_t::ucs2_to_utf8_raw, "kavri_cwseg_seg_ucs2_to_utf8_raw", true, false, true},
    {call_t::utf8_raw, "kavri_cwseg_seg_utf8_raw", false, false, true},
    {call_t::utf8_2_ucs2_raw, "kavri_cwseg_seg_utf8_2_ucs2_raw", false, true, true},
    {call_t::seg, "kavri_cwseg_seg", true, true, false},
    {call_t::seg_ucs2, "kavri_cwseg_seg_ucs2", true, true, false},
    {call_t::seg_ucs2_to_utf8, "kavri_cwseg_seg_ucs2_to_utf8", true, false, false},
    {call_t::seg_utf8, "kavri_cwseg_seg_utf8", false, false, false},
    {call_t::seg_utf8_2_ucs2, "kavri_cwseg_seg_utf8_2_ucs2", false, true, false},
};

inline const call_info_t &InfoOf(call_t id) { return kCalls[static_cast<size_t>(id)]; }

inline std::ostream &operator<<(std::ostream &os, call_t id) { return os << InfoOf(id).name; }

// One host text in both encodings.
struct text_t {
  std::string utf8;
  std::vector<uint16_t> ucs2;
};

inline text_t TextOf(std::string utf8) {
  text_t text{std::move(utf8), {}};
  text.ucs2 = Utf16Of(text.utf8);
  return text;
}

// The text in the encoding that `id` takes, and its length in its units.
inline const void *DataFor(call_t id, const text_t &text) {
  return InfoOf(id).ucs2_in ? static_cast<const void *>(text.ucs2.data()) : text.utf8.data();
}
inline uint64_t LengthFor(call_t id, const text_t &text) {
  return InfoOf(id).ucs2_in ? text.ucs2.size() : text.utf8.size();
}

// A raw call with its arguments as given; `text` is read in the encoding the
// call takes.
inline int32_t CallRaw(call_t id, kavri_cwseg_handle_t *handle,
                       const kavri_cwseg_options_t *options, const void *text, uint64_t text_len,
                       kavri_cwseg_rawword_t **pitems, uint64_t *pcount) {
  const auto *ucs2 = static_cast<const uint16_t *>(text);
  const auto *utf8 = static_cast<const char *>(text);
  switch (id) {
    case call_t::ucs2_raw:
      return kavri_cwseg_seg_ucs2_raw(handle, options, ucs2, text_len, pitems, pcount);
    case call_t::ucs2_to_utf8_raw:
      return kavri_cwseg_seg_ucs2_to_utf8_raw(handle, options, ucs2, text_len, pitems, pcount);
    case call_t::utf8_raw:
      return kavri_cwseg_seg_utf8_raw(handle, options, utf8, text_len, pitems, pcount);
    case call_t::utf8_2_ucs2_raw:
      return kavri_cwseg_seg_utf8_2_ucs2_raw(handle, options, utf8, text_len, pitems, pcount);
    default:
      return -2;  // not a raw call: the test is wrong
  }
}

// A word-frequency call with its arguments as given.
inline int32_t CallFreq(call_t id, kavri_cwseg_handle_t *handle,
                        const kavri_cwseg_options_t *options, const void *text, uint64_t text_len,
                        kavri_cwseg_wordfreq_list_t **result) {
  const auto *ucs2 = static_cast<const uint16_t *>(text);
  const auto *utf8 = static_cast<const char *>(text);
  switch (id) {
    case call_t::seg:
      return kavri_cwseg_seg(handle, options, ucs2, text_len, result);
    case call_t::seg_ucs2:
      return kavri_cwseg_seg_ucs2(handle, options, ucs2, text_len, result);
    case call_t::seg_ucs2_to_utf8:
      return kavri_cwseg_seg_ucs2_to_utf8(handle, options, ucs2, text_len, result);
    case call_t::seg_utf8:
      return kavri_cwseg_seg_utf8(handle, options, utf8, text_len, result);
    case call_t::seg_utf8_2_ucs2:
      return kavri_cwseg_seg_utf8_2_ucs2(handle, options, utf8, text_len, result);
    default:
      return -2;
  }
}

// The release call that matches the results of `id`.
inline int32_t RecycleRaw(call_t id, kavri_cwseg_rawword_t **pitems, uint64_t count) {
  return InfoOf(id).ucs2_out ? kavri_cwseg_recycle_raw(pitems, count)
                             : kavri_cwseg_recycle_utf8_raw(pitems, count);
}
inline int32_t RecycleFreq(call_t id, kavri_cwseg_wordfreq_list_t **result) {
  return InfoOf(id).ucs2_out ? kavri_cwseg_recycle(result) : kavri_cwseg_recycle_utf8(result);
}

// ===========================================================================
// Outcomes
// ===========================================================================

// A count no call stores: shows whether a failed raw call wrote it.
inline constexpr uint64_t kUntouchedCount = 0xC0FFEE;

// One item as the host saw it.
struct word_t {
  std::string utf8;             // UTF-8 words as given; UCS-2 words decoded here
  std::vector<uint16_t> ucs2;   // UCS-2 words only: the `length` units given
  uint32_t length = 0;
  uint32_t pos = 0;
  uint32_t freq = 0;            // raw items: 0
  bool terminated = false;      // a 0 byte or unit follows the `length` ones

  bool operator==(const word_t &o) const {
    return utf8 == o.utf8 && ucs2 == o.ucs2 && length == o.length && pos == o.pos &&
           freq == o.freq && terminated == o.terminated;
  }
};

// Everything a call handed over, copied out before its release.
struct outcome_t {
  int32_t rc = -1;
  bool untouched = false;     // failed: result pointer NULL and count unchanged
  std::vector<word_t> words;  // raw: count items; frequency: count items
  bool items_null = false;    // frequency: the record's items pointer was NULL
  uint32_t max_freq = 0;
  uint32_t sum_freq = 0;
  bool released = false;      // the release call returned 0 and cleared the pointer

  bool operator==(const outcome_t &o) const {
    return rc == o.rc && untouched == o.untouched && words == o.words &&
           items_null == o.items_null && max_freq == o.max_freq && sum_freq == o.sum_freq &&
           released == o.released;
  }
};

inline std::ostream &operator<<(std::ostream &os, const word_t &w) {
  os << '"' << w.utf8 << "\" len=" << w.length << " pos=" << w.pos;
  if (w.freq != 0) os << " freq=" << w.freq;
  if (!w.terminated) os << " (unterminated)";
  return os;
}

inline std::ostream &operator<<(std::ostream &os, const outcome_t &o) {
  os << "{rc=" << o.rc << (o.untouched ? " untouched" : "") << " count=" << o.words.size();
  if (o.items_null) os << " items=NULL";
  os << " max=" << o.max_freq << " sum=" << o.sum_freq << (o.released ? " released" : "")
     << " words:";
  for (const word_t &w : o.words) os << "\n  " << w;
  return os << "}";
}

// The item's word as the host sees it.
template <class Item>
word_t WordOf(bool ucs2_out, const Item &item) {
  word_t w;
  w.length = item.length;
  w.pos = item.pos;
  if (item.word == nullptr) return w;
  if (ucs2_out) {
    const auto *units = static_cast<const uint16_t *>(item.word);
    w.ucs2.assign(units, units + item.length);
    w.utf8 = Utf8Of(w.ucs2);
    w.terminated = units[item.length] == 0;
  } else {
    const auto *bytes = static_cast<const char *>(item.word);
    w.utf8.assign(bytes, item.length);
    w.terminated = bytes[item.length] == '\0';
  }
  return w;
}

// A raw call on `text_len` units of the encoding the call takes.
inline outcome_t SegmentRaw(call_t id, kavri_cwseg_handle_t *handle,
                            const kavri_cwseg_options_t *options, const void *text,
                            uint64_t text_len) {
  outcome_t out;
  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = kUntouchedCount;
  out.rc = CallRaw(id, handle, options, text, text_len, &items, &count);
  if (out.rc != 0) {
    out.untouched = items == nullptr && count == kUntouchedCount;
    return out;
  }
  for (uint64_t i = 0; i < count; ++i) out.words.push_back(WordOf(InfoOf(id).ucs2_out, items[i]));
  out.released = RecycleRaw(id, &items, count) == 0 && items == nullptr;
  return out;
}

inline outcome_t SegmentRaw(call_t id, kavri_cwseg_handle_t *handle,
                            const kavri_cwseg_options_t *options, const text_t &text) {
  return SegmentRaw(id, handle, options, DataFor(id, text), LengthFor(id, text));
}

inline outcome_t SegmentFreq(call_t id, kavri_cwseg_handle_t *handle,
                         const kavri_cwseg_options_t *options, const text_t &text) {
  outcome_t out;
  kavri_cwseg_wordfreq_list_t *list = nullptr;
  out.rc = CallFreq(id, handle, options, DataFor(id, text), LengthFor(id, text), &list);
  if (out.rc != 0) {
    out.untouched = list == nullptr;
    return out;
  }
  for (uint32_t i = 0; i < list->count; ++i) {
    out.words.push_back(WordOf(InfoOf(id).ucs2_out, list->items[i]));
    out.words.back().freq = list->items[i].freq;
  }
  out.items_null = list->items == nullptr;
  out.max_freq = list->max_freq;
  out.sum_freq = list->sum_freq;
  out.released = RecycleFreq(id, &list) == 0 && list == nullptr;
  return out;
}

// Makes one call on `text`, copies out its result and releases it.
inline outcome_t Segment(call_t id, kavri_cwseg_handle_t *handle,
                     const kavri_cwseg_options_t *options, const text_t &text) {
  return InfoOf(id).raw ? SegmentRaw(id, handle, options, text)
                        : SegmentFreq(id, handle, options, text);
}

// The outcome without what depends on the words' encoding (the units and
// the length), so that calls differing only in the words out compare equal.
inline outcome_t EncodingFree(outcome_t o) {
  for (word_t &w : o.words) {
    w.ucs2.clear();
    w.length = 0;
  }
  return o;
}

// ===========================================================================
// The four span calls
// ===========================================================================

enum class span_call_t : size_t { ucs2, ucs2_to_utf8, utf8, utf8_2_ucs2 };

struct span_call_info_t {
  span_call_t id;
  const char *name;
  call_t raw;  // the raw call of the same encodings
  bool ucs2_in;
  bool ucs2_out;
};

inline constexpr span_call_info_t kSpanCalls[] = {
    {span_call_t::ucs2, "kavri_cwseg_seg_ucs2_spans", call_t::ucs2_raw, true, true},
    {span_call_t::ucs2_to_utf8, "kavri_cwseg_seg_ucs2_to_utf8_spans", call_t::ucs2_to_utf8_raw,
     true, false},
    {span_call_t::utf8, "kavri_cwseg_seg_utf8_spans", call_t::utf8_raw, false, false},
    {span_call_t::utf8_2_ucs2, "kavri_cwseg_seg_utf8_2_ucs2_spans", call_t::utf8_2_ucs2_raw, false,
     true},
};

inline const span_call_info_t &InfoOf(span_call_t id) {
  return kSpanCalls[static_cast<size_t>(id)];
}

inline std::ostream &operator<<(std::ostream &os, span_call_t id) { return os << InfoOf(id).name; }

// A span call with its arguments as given; `text` is read in the encoding
// the call takes.
inline int32_t CallSpans(span_call_t id, kavri_cwseg_handle_t *handle,
                         const kavri_cwseg_options_t *options, const void *text, uint64_t text_len,
                         kavri_cwseg_span_t **pitems, uint64_t *pcount) {
  const auto *ucs2 = static_cast<const uint16_t *>(text);
  const auto *utf8 = static_cast<const char *>(text);
  switch (id) {
    case span_call_t::ucs2:
      return kavri_cwseg_seg_ucs2_spans(handle, options, ucs2, text_len, pitems, pcount);
    case span_call_t::ucs2_to_utf8:
      return kavri_cwseg_seg_ucs2_to_utf8_spans(handle, options, ucs2, text_len, pitems, pcount);
    case span_call_t::utf8:
      return kavri_cwseg_seg_utf8_spans(handle, options, utf8, text_len, pitems, pcount);
    case span_call_t::utf8_2_ucs2:
      return kavri_cwseg_seg_utf8_2_ucs2_spans(handle, options, utf8, text_len, pitems, pcount);
  }
  return -2;
}

inline int32_t RecycleSpans(span_call_t id, kavri_cwseg_span_t **pitems, uint64_t count) {
  return InfoOf(id).ucs2_out ? kavri_cwseg_recycle_spans(pitems, count)
                             : kavri_cwseg_recycle_utf8_spans(pitems, count);
}

// Where one word stands: [start, end) in the units of the caller's text.
struct place_t {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const place_t &o) const { return start == o.start && end == o.end; }
};

// What a span call handed over: what its raw call would have (compared with
// the raw call's outcome as it is), and each word's place.
struct span_outcome_t {
  outcome_t outcome;
  std::vector<place_t> places;
};

// Makes one span call on `text` (`text_len` units of the encoding the call
// takes), copies out its result and releases it.
inline span_outcome_t SegmentSpans(span_call_t id, kavri_cwseg_handle_t *handle,
                                   const kavri_cwseg_options_t *options, const void *text,
                                   uint64_t text_len) {
  span_outcome_t out;
  kavri_cwseg_span_t *items = nullptr;
  uint64_t count = kUntouchedCount;
  out.outcome.rc = CallSpans(id, handle, options, text, text_len, &items, &count);
  if (out.outcome.rc != 0) {
    out.outcome.untouched = items == nullptr && count == kUntouchedCount;
    return out;
  }
  for (uint64_t i = 0; i < count; ++i) {
    out.outcome.words.push_back(WordOf(InfoOf(id).ucs2_out, items[i]));
    out.places.push_back({items[i].start, items[i].end});
  }
  out.outcome.released = RecycleSpans(id, &items, count) == 0 && items == nullptr;
  return out;
}
inline span_outcome_t SegmentSpans(span_call_t id, kavri_cwseg_handle_t *handle,
                                   const kavri_cwseg_options_t *options, const text_t &text) {
  return InfoOf(id).ucs2_in ? SegmentSpans(id, handle, options, text.ucs2.data(), text.ucs2.size())
                            : SegmentSpans(id, handle, options, text.utf8.data(), text.utf8.size());
}

// ===========================================================================
// One handle for a test suite
// ===========================================================================

// Opens one handle on the default configuration before the suite's first test
// and destroys it after the last.
class handle_fixture_t : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = nullptr;
    init_rc_ = kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &handle_);
  }
  static void TearDownTestSuite() { kavri_cwseg_destroy(&handle_); }
  void SetUp() override {
    ASSERT_EQ(init_rc_, 0) << "no handle on " << KAVRI_CONF_DIR;
    ASSERT_NE(handle_, nullptr);
  }
  static kavri_cwseg_handle_t *handle() { return handle_; }

 private:
  static inline kavri_cwseg_handle_t *handle_ = nullptr;
  static inline int32_t init_rc_ = -1;
};

template <class Param>
class handle_param_fixture_t : public handle_fixture_t,
                               public ::testing::WithParamInterface<Param> {};

}  // namespace kavri_api_test

#endif  // KAVRI_API_SUPPORT_H
