// End-to-end tests of the nine segmentation calls and the four release calls
// through the shared library, on one handle shared by the whole suite.
//
// The expectation for real text is built without the library: the test's own
// friso instance, loaded from the same friso.ini, segments the text that the
// header-only normaliser makes of the host's text.

#include "api_support.h"
#include "kavri_cwseg.h"
#include "kavri_cwseg_normalizer.h"

extern "C" {
#include <friso.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavri_api_test;

// ===========================================================================
// The expectation
// ===========================================================================

struct ref_word_t {
  std::string word;
  uint32_t pos;
};

// A friso instance of the test's own: friso's words of a UTF-8 text.
class friso_reference_t {
 public:
  // Check ready() before calling Words: a failed allocation or a failed load is recorded there and
  // not thrown.
  explicit friso_reference_t(const std::string &ini_path)
      : friso_(friso_new()), config_(friso_new_config()) {
    // friso takes the path as a mutable char pointer, hence the local copy.
    std::string path = ini_path;
    // The order of the tests keeps a NULL instance or configuration from reaching the loader,
    // which returns 1 on success.
    ready_ = friso_ != nullptr && config_ != nullptr &&
             friso_init_from_ifile(friso_, config_, path.data()) == 1;
  }
  // Also copes with a constructor that got just one of the two blocks: free accepts NULL, and the
  // other release is guarded.
  ~friso_reference_t() {
    std::free(config_);  // friso's configuration is one plain heap block
    if (friso_ != nullptr) friso_free(friso_);
  }
  // The destructor releases both pointers, so a copy would release them a second time.
  friso_reference_t(const friso_reference_t &) = delete;
  friso_reference_t &operator=(const friso_reference_t &) = delete;

  bool ready() const { return ready_; }

  // The text is taken by value because it is lengthened here and handed to friso through a mutable
  // pointer.
  std::vector<ref_word_t> Words(std::string text) const {
    text.append(8, '\0');  // friso may read a cut-off sequence past the NUL
    std::vector<ref_word_t> words;
    friso_task_t task = friso_new_task();
    friso_set_text(task, text.data());
    while (config_->next_token(friso_, config_, task) != nullptr) {
      const friso_token_t token = task->token;
      // The word is copied by pointer and length, so the result does not depend on the task
      // released below. The cast through unsigned char stops sign extension: a byte 0x80 becomes
      // 128, not 4294967168.
      words.push_back({std::string(token->word, token->length),
                       static_cast<uint32_t>(static_cast<unsigned char>(token->pos))});
    }
    friso_free_task(task);
    return words;
  }

 private:
  friso_t friso_;
  friso_config_t config_;
  bool ready_ = false;
};

// The UTF-8 text that the engine must receive for `text` given to `id`.
std::string NormalisedFor(call_t id, const text_t &text) {
  // The normaliser works on the host's own units, so two-byte text is normalised first and turned
  // into UTF-8 afterwards. The two branches can differ for the same text, which is why the
  // reference is worked out per call.
  if (InfoOf(id).ucs2_in) {
    std::vector<uint16_t> work;
    kavri_cwseg_normalizer_t<uint16_t>::Normalizing(text.ucs2.data(), text.ucs2.size(), work);
    return Utf8Of(work);
  }
  std::vector<char> work;
  kavri_cwseg_normalizer_t<char>::Normalizing(text.utf8.data(), text.utf8.size(), work);
  return std::string(work.begin(), work.end());
}

// clr_alnum in the "C" locale: only letters, digits and dots (the empty word too).
bool AllAlnumOrDot(const std::string &word) {
  // One other byte is enough to keep a word: "5.2" is dropped, "5.2%" stays. The cast is needed
  // because isalnum is undefined for negative values, which the bytes of Han characters are where
  // char is signed.
  return std::all_of(word.begin(), word.end(), [](char c) {
    return c == '.' || std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
}

// The length counts units of the output encoding: "中国" has length 6 as UTF-8 and 2 as UCS-2. The
// ucs2 member stays empty for UTF-8 output.
word_t ExpectedWord(bool ucs2_out, const std::string &utf8, uint32_t pos, uint32_t freq) {
  word_t w;
  w.utf8 = utf8;
  w.pos = pos;
  w.freq = freq;
  w.terminated = true;  // UTF-8 words carry their NUL; converter outputs are terminated
  if (ucs2_out) {
    w.ucs2 = Utf16Of(utf8);
    w.length = static_cast<uint32_t>(w.ucs2.size());
  } else {
    w.length = static_cast<uint32_t>(utf8.size());
  }
  return w;
}

// What `id` must hand over when the engine keeps `kept`.
outcome_t Expected(call_t id, const std::vector<ref_word_t> &kept) {
  // Builds the whole outcome, so that one comparison covers the return code, the words, the totals
  // and the release.
  const call_info_t &info = InfoOf(id);
  outcome_t o;
  if (info.raw) {
    if (kept.empty()) {  // an empty raw result is a failure
      o.untouched = true;
      return o;
    }
    o.rc = 0;
    o.released = true;
    // Raw words keep the engine's order and their repeats, and their frequency is 0.
    for (const ref_word_t &r : kept) o.words.push_back(ExpectedWord(info.ucs2_out, r.word, r.pos, 0));
    return o;
  }
  // std::string compares like memcmp, bytes as unsigned values.
  std::map<std::string, std::pair<uint32_t, uint32_t>> counted;  // word -> (freq, first pos)
  // try_emplace inserts a count of 0 with this position for a new word and leaves a known word's
  // entry alone; the increment then applies to the count in either case. Three times "中国" gives 1,
  // 2, 3, with the position of the first.
  for (const ref_word_t &r : kept) ++counted.try_emplace(r.word, 0u, r.pos).first->second.first;
  o.rc = 0;
  o.released = true;
  // Unlike a raw call, a frequency call succeeds when no word is kept, and its record then has a
  // NULL item pointer.
  o.items_null = counted.empty();
  // The map is walked in byte order, which is the order the record must have. Counts of 1 and 3
  // give a largest of 3 and a sum of 4.
  for (const auto &[word, entry] : counted) {
    o.words.push_back(ExpectedWord(info.ucs2_out, word, entry.second, entry.first));
    o.max_freq = std::max(o.max_freq, entry.first);
    o.sum_freq += entry.first;
  }
  return o;
}

// gtest appends this to the test's name, so the names in the call table must be made of letters,
// digits and underscores.
std::string CallName(const ::testing::TestParamInfo<call_t> &info) {
  return InfoOf(info.param).name;
}

std::vector<call_t> AllCalls() {
  std::vector<call_t> ids;
  for (const call_info_t &info : kCalls) ids.push_back(info.id);
  return ids;
}

// ===========================================================================
// Real text: every call gives friso's words of the normalised text
// ===========================================================================

struct options_row_t {
  const char *name;
  const kavri_cwseg_options_t *options;
  // The reference does not read the options, so this field must be kept in step with them by hand.
  bool drops_alnum;  // what the reference must drop
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const options_row_t &row, std::ostream *os) { *os << row.name; }

const kavri_cwseg_options_t kAllOff{0, 0, 0};
const kavri_cwseg_options_t kAlnumAsTwo{0, 0, 2};  // any non-zero value is on

// The first two rows share one expectation: passing no options must act like passing all of them
// as zero.
const options_row_t kOptionRows[] = {
    {"null_options", nullptr, false},
    {"all_off", &kAllOff, false},
    {"clr_alnum", &kAlnumAsTwo, true},
};

using real_text_test = handle_param_fixture_t<options_row_t>;

TEST_P(real_text_test, EveryCallGivesFrisosWordsOfTheNormalisedText) {
  const std::vector<std::string> lines = RealLines(300);
  ASSERT_EQ(lines.size(), 300u);
  // The file name is appended as it stands, so KAVRI_CONF_DIR must end with a slash.
  friso_reference_t reference(std::string(KAVRI_CONF_DIR) + "friso.ini");
  ASSERT_TRUE(reference.ready());

  std::vector<std::string> texts = RealTexts(lines, 10);
  texts.push_back(RealTexts(lines, lines.size()).front());  // all lines in one text
  const options_row_t &row = GetParam();

  size_t words_seen = 0, words_dropped = 0, failures = 0;
  // The limit is tested between texts, not between calls. With four failures so far, one more text
  // can still add a failure for each of the nine calls, 13 in all.
  for (size_t t = 0; t < texts.size() && failures < 5; ++t) {
    const text_t text = TextOf(texts[t]);
    // Indexed by the value of call_t, not by the position in kCalls, so the enumerators must run
    // from 0 without gaps up to the size of the table.
    std::array<outcome_t, std::size(kCalls)> got;
    for (const call_info_t &info : kCalls) {
      std::vector<ref_word_t> kept = reference.Words(NormalisedFor(info.id, text));
      words_seen += kept.size();
      if (row.drops_alnum) {
        // remove_if moves the kept words to the front and returns their new end. The tail must be
        // counted before the erase, which invalidates both iterators.
        const auto dropped = std::remove_if(kept.begin(), kept.end(), [](const ref_word_t &r) {
          return AllAlnumOrDot(r.word);
        });
        words_dropped += static_cast<size_t>(kept.end() - dropped);
        kept.erase(dropped, kept.end());
      }
      got[static_cast<size_t>(info.id)] = Segment(info.id, handle(), row.options, text);
      const outcome_t &out = got[static_cast<size_t>(info.id)];
      if (!(out == Expected(info.id, kept))) {
        ++failures;
        ADD_FAILURE() << info.name << " on text " << t << "\n got " << out << "\n want "
                      << Expected(info.id, kept);
      }
    }
    // The checks below set the library's results against each other, so they do not depend on the
    // friso reference.
    auto at = [&got](call_t id) -> const outcome_t & { return got[static_cast<size_t>(id)]; };
    // The words out change the words' encoding and nothing else.
    EXPECT_EQ(EncodingFree(at(call_t::ucs2_raw)), EncodingFree(at(call_t::ucs2_to_utf8_raw)));
    EXPECT_EQ(EncodingFree(at(call_t::utf8_raw)), EncodingFree(at(call_t::utf8_2_ucs2_raw)));
    EXPECT_EQ(EncodingFree(at(call_t::seg)), EncodingFree(at(call_t::seg_ucs2_to_utf8)));
    EXPECT_EQ(EncodingFree(at(call_t::seg_utf8)), EncodingFree(at(call_t::seg_utf8_2_ucs2)));
    // Both calls take and give UCS-2, so the outcomes are compared whole, without setting the
    // encoding aside.
    EXPECT_EQ(at(call_t::seg_ucs2), at(call_t::seg));
    // Every raw word is counted once.
    EXPECT_EQ(at(call_t::seg).sum_freq, at(call_t::ucs2_raw).words.size());
    EXPECT_EQ(at(call_t::seg_utf8).sum_freq, at(call_t::utf8_raw).words.size());
  }
  // Guards against an empty pass: with no reference words, the comparisons would show very little.
  EXPECT_GT(words_seen, 1000u);
  if (row.drops_alnum) {
    EXPECT_GT(words_dropped, 0u) << "the filter row dropped nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(options, real_text_test, ::testing::ValuesIn(kOptionRows),
                         [](const ::testing::TestParamInfo<options_row_t> &info) {
                           return std::string(info.param.name);
                         });

// ===========================================================================
// Small texts, every call
// ===========================================================================

using every_call_test = handle_param_fixture_t<call_t>;

TEST_P(every_call_test, TwoHanCharactersAreSixBytesOrTwoUnits) {
  const call_t id = GetParam();
  const outcome_t out = Segment(id, handle(), nullptr, TextOf("中国"));
  ASSERT_EQ(out.rc, 0);
  ASSERT_EQ(out.words.size(), 1u);
  const word_t &w = out.words[0];
  EXPECT_EQ(w.utf8, "中国");
  EXPECT_TRUE(w.terminated);
  if (InfoOf(id).ucs2_out) {
    // The length is in units: these two characters take four bytes but count as 2.
    EXPECT_EQ(w.length, 2u);
    EXPECT_EQ(w.ucs2, (std::vector<uint16_t>{0x4E2D, 0x56FD}));
  } else {
    EXPECT_EQ(w.length, 6u);
  }
}

TEST_P(every_call_test, TextWhoseEveryWordIsDroppedIsAFailureRawAndEmptyRecordOtherwise) {
  const call_t id = GetParam();
  const kavri_cwseg_options_t clr_alnum{0, 0, 1};
  const outcome_t out = Segment(id, handle(), &clr_alnum, TextOf("abc 123"));
  if (InfoOf(id).raw) {
    // A raw call has no record in which to report zero words, so an empty result comes back as a
    // failure and the host has nothing to release.
    EXPECT_EQ(out.rc, -1);
    EXPECT_TRUE(out.untouched) << "pitems must stay NULL and the count unchanged";
  } else {
    EXPECT_EQ(out.rc, 0);
    EXPECT_TRUE(out.words.empty());
    EXPECT_TRUE(out.items_null);
    EXPECT_EQ(out.max_freq, 0u);
    EXPECT_EQ(out.sum_freq, 0u);
    EXPECT_TRUE(out.released);
  }
}

INSTANTIATE_TEST_SUITE_P(calls, every_call_test, ::testing::ValuesIn(AllCalls()), CallName);

// A UCS-2 text in the other byte order reads as the same text in the
// machine's order, its byte-order mark kept; the host's buffer stays as it was.
using ucs2_text_test = handle_param_fixture_t<call_t>;

TEST_P(ucs2_text_test, SwappedByteOrderMarkReadsAsTheMachineOrderText) {
  const call_t id = GetParam();
  text_t native = TextOf("中国人民银行发布新政策。\n经济 增长 5.2%，iPhone15 ok");
  // The mark goes in before the copy is made, so that the swap below turns it round together with
  // the text.
  native.ucs2.insert(native.ucs2.begin(), 0xFEFF);
  text_t swapped = native;
  // Swaps the two bytes of a unit: 0x4E2D shifted and combined gives 0x4E2D4E, and the cast keeps
  // the low 16 bits, 0x2D4E. The mark 0xFEFF becomes 0xFFFE.
  for (uint16_t &u : swapped.ucs2) u = static_cast<uint16_t>((u << 8) | (u >> 8));
  // Taken after the swap, so the last check shows whether the library wrote to the buffer it was
  // given.
  const std::vector<uint16_t> host_copy = swapped.ucs2;

  const outcome_t want = Segment(id, handle(), nullptr, native);
  // Must hold first, since two calls that failed alike would also compare equal.
  ASSERT_EQ(want.rc, 0);
  EXPECT_EQ(Segment(id, handle(), nullptr, swapped), want);
  EXPECT_EQ(swapped.ucs2, host_copy);
}

INSTANTIATE_TEST_SUITE_P(calls, ucs2_text_test,
                         ::testing::Values(call_t::ucs2_raw, call_t::ucs2_to_utf8_raw, call_t::seg,
                                           call_t::seg_ucs2, call_t::seg_ucs2_to_utf8),
                         CallName);

// ===========================================================================
// Word-frequency records
// ===========================================================================

struct freq_row_t {
  const char *name;
  const char *text;
  std::vector<std::pair<std::string, uint32_t>> items;  // in the record's order
  // Written out by hand and not derived from the items, so a slip in the counting cannot hide in
  // the expectation.
  uint32_t max_freq;
  uint32_t sum_freq;
};

// The order is that of the UTF-8 bytes. "中国" comes before "人民" because both begin with 0xE4 and
// the second bytes are 0xB8 and 0xBA. The last row separates the largest count, 2, from the sum, 2
// + 2 + 1 = 5.
const freq_row_t kFreqRows[] = {
    // 'a' (0x61) before the lead byte 0xE4: signed bytes would order the other way.
    {"three_and_one", "中国中国中国apple", {{"apple", 1}, {"中国", 3}}, 3, 4},
    {"two_tied_at_the_top", "中国 人民 中国 人民", {{"中国", 2}, {"人民", 2}}, 2, 4},
    {"tie_above_a_single", "apple pear apple pear plum", {{"apple", 2}, {"pear", 2}, {"plum", 1}},
     2, 5},
};

// The second parameter is an index into kFreqRows, so five calls and three rows give 15 tests.
class freq_test : public handle_param_fixture_t<std::tuple<call_t, size_t>> {};

TEST_P(freq_test, CountsLargestAndSumInByteOrder) {
  const auto [id, row_index] = GetParam();
  const freq_row_t &row = kFreqRows[row_index];
  const outcome_t out = Segment(id, handle(), nullptr, TextOf(row.text));
  ASSERT_EQ(out.rc, 0);
  std::vector<std::pair<std::string, uint32_t>> items;
  // Kept as a list in the order received, so the comparison below checks the order of the items as
  // well as their counts.
  for (const word_t &w : out.words) items.emplace_back(w.utf8, w.freq);
  EXPECT_EQ(items, row.items);
  EXPECT_EQ(out.max_freq, row.max_freq);
  EXPECT_EQ(out.sum_freq, row.sum_freq);
  EXPECT_TRUE(out.released);
}

INSTANTIATE_TEST_SUITE_P(
    rows, freq_test,
    ::testing::Combine(::testing::Values(call_t::seg, call_t::seg_ucs2, call_t::seg_ucs2_to_utf8,
                                         call_t::seg_utf8, call_t::seg_utf8_2_ucs2),
                       ::testing::Range<size_t>(0, std::size(kFreqRows))),
    [](const ::testing::TestParamInfo<std::tuple<call_t, size_t>> &info) {
      return std::string(InfoOf(std::get<0>(info.param)).name) + "_" +
             kFreqRows[std::get<1>(info.param)].name;
    });

// ===========================================================================
// Argument checks: -1 and nothing changed
// ===========================================================================

enum class fault_t { null_text, zero_length, null_result_address, result_already_held, null_count };

// The switch has no default, so a compiler can warn when a new fault lacks a name; the last return
// serves values outside the enumeration.
const char *FaultName(fault_t f) {
  switch (f) {
    case fault_t::null_text: return "null_text";
    case fault_t::zero_length: return "zero_length";
    case fault_t::null_result_address: return "null_result_address";
    case fault_t::result_already_held: return "result_already_held";
    case fault_t::null_count: return "null_count";
  }
  return "?";
}

struct argument_row_t {
  call_t id;
  fault_t fault;
};

void PrintTo(const argument_row_t &row, std::ostream *os) {
  *os << InfoOf(row.id).name << " with " << FaultName(row.fault);
}

// A raw call gets five rows and a frequency call four, as the latter has no count address to leave
// out.
std::vector<argument_row_t> ArgumentRows() {
  std::vector<argument_row_t> rows;
  for (const call_info_t &info : kCalls) {
    for (fault_t f : {fault_t::null_text, fault_t::zero_length, fault_t::null_result_address,
                      fault_t::result_already_held, fault_t::null_count}) {
      if (f == fault_t::null_count && !info.raw) continue;  // only raw calls take a count
      rows.push_back({info.id, f});
    }
  }
  return rows;
}

// Works for raw words and for frequency items through WordOf. With a count of 0 nothing is read,
// so items may then be NULL.
template <class Item>
std::vector<word_t> Words(bool ucs2_out, const Item *items, uint64_t count) {
  std::vector<word_t> words;
  for (uint64_t i = 0; i < count; ++i) words.push_back(WordOf(ucs2_out, items[i]));
  return words;
}

using argument_test = handle_param_fixture_t<argument_row_t>;

TEST_P(argument_test, RejectedAndNothingChanged) {
  const auto [id, fault] = GetParam();
  const bool ucs2_out = InfoOf(id).ucs2_out;
  const text_t text = TextOf("中国人民银行发布新政策");
  // Each row spoils a single argument and leaves the others good, so a rejection can be put down
  // to that fault.
  const void *data = fault == fault_t::null_text ? nullptr : DataFor(id, text);
  const uint64_t length = fault == fault_t::zero_length ? 0 : LengthFor(id, text);
  const bool held = fault == fault_t::result_already_held;

  if (InfoOf(id).raw) {
    kavri_cwseg_rawword_t *items = nullptr;
    // Starts from a marker value, so that a count written by a rejected call would show, even a
    // count of 0.
    uint64_t count = kUntouchedCount;
    if (held) {
      // A good call comes first here, so the call under test meets a pointer that already holds a
      // real result.
      ASSERT_EQ(CallRaw(id, handle(), nullptr, DataFor(id, text), LengthFor(id, text), &items,
                        &count), 0);
    }
    kavri_cwseg_rawword_t *const items_before = items;
    const uint64_t count_before = count;
    // The words are read out now, because comparing the pointer alone would miss a change inside
    // the block. When nothing is held, the count is still the marker and must not be used to walk
    // a NULL pointer.
    const std::vector<word_t> words_before = Words(ucs2_out, items, held ? count : 0);

    EXPECT_EQ(CallRaw(id, handle(), nullptr, data, length,
                      fault == fault_t::null_result_address ? nullptr : &items,
                      fault == fault_t::null_count ? nullptr : &count),
              -1);
    EXPECT_EQ(items, items_before);
    EXPECT_EQ(count, count_before);
    EXPECT_EQ(Words(ucs2_out, items, held ? count : 0), words_before);
    // Releases the held result; in the other rows the pointer is still NULL and the release does
    // nothing.
    RecycleRaw(id, &items, count);
  } else {
    kavri_cwseg_wordfreq_list_t *list = nullptr;
    if (held) {
      ASSERT_EQ(CallFreq(id, handle(), nullptr, DataFor(id, text), LengthFor(id, text), &list),
                0);
    }
    kavri_cwseg_wordfreq_list_t *const list_before = list;
    // This copies the record but not the items it points to, so the words are saved separately
    // below.
    const kavri_cwseg_wordfreq_list_t record_before = held ? *list : kavri_cwseg_wordfreq_list_t{};
    const std::vector<word_t> words_before =
        held ? Words(ucs2_out, list->items, list->count) : std::vector<word_t>{};

    EXPECT_EQ(CallFreq(id, handle(), nullptr, data, length,
                       fault == fault_t::null_result_address ? nullptr : &list),
              -1);
    EXPECT_EQ(list, list_before);
    // In the other rows the list is still NULL and there is no record to compare.
    if (held) {
      EXPECT_EQ(list->items, record_before.items);
      EXPECT_EQ(list->count, record_before.count);
      EXPECT_EQ(list->max_freq, record_before.max_freq);
      EXPECT_EQ(list->sum_freq, record_before.sum_freq);
      EXPECT_EQ(Words(ucs2_out, list->items, list->count), words_before);
    }
    RecycleFreq(id, &list);
  }
}

INSTANTIATE_TEST_SUITE_P(rows, argument_test, ::testing::ValuesIn(ArgumentRows()),
                         [](const ::testing::TestParamInfo<argument_row_t> &info) {
                           return std::string(InfoOf(info.param.id).name) + "_" +
                                  FaultName(info.param.fault);
                         });

// ===========================================================================
// Release calls
// ===========================================================================

// Each release call, with a segmentation call whose results it releases.
struct release_row_t {
  // Doubles as the test's name suffix, so it must remain a plain identifier.
  const char *name;
  call_t maker;
};

void PrintTo(const release_row_t &row, std::ostream *os) { *os << row.name; }

const release_row_t kReleaseRows[] = {
    {"kavri_cwseg_recycle_raw", call_t::ucs2_raw},
    {"kavri_cwseg_recycle_utf8_raw", call_t::utf8_raw},
    {"kavri_cwseg_recycle", call_t::seg},
    {"kavri_cwseg_recycle_utf8", call_t::seg_utf8},
};

// A result of `id` on a short text, held as the host holds it.
struct held_result_t {
  // A raw call fills items and count, a frequency call fills list; the member that is not used
  // stays NULL.
  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = 0;
  kavri_cwseg_wordfreq_list_t *list = nullptr;
};

// The result must start out empty, since a call refuses a pointer that already holds one. The text
// is gone when this returns, so a result that pointed into it would show up in later use.
int32_t Make(call_t id, kavri_cwseg_handle_t *handle, held_result_t &held) {
  const text_t text = TextOf("中国人民银行发布新政策");
  return InfoOf(id).raw
             ? CallRaw(id, handle, nullptr, DataFor(id, text), LengthFor(id, text), &held.items,
                       &held.count)
             : CallFreq(id, handle, nullptr, DataFor(id, text), LengthFor(id, text), &held.list);
}

// Releases what `held` holds with the call matching `id`; true when the call
// returned 0 and cleared the pointer.
bool Release(call_t id, held_result_t &held) {
  // The count is passed by value and stays as it was, so a second release pairs the old count with
  // a NULL pointer.
  if (InfoOf(id).raw) return RecycleRaw(id, &held.items, held.count) == 0 && held.items == nullptr;
  return RecycleFreq(id, &held.list) == 0 && held.list == nullptr;
}

using release_test = handle_param_fixture_t<release_row_t>;

TEST_P(release_test, NullAddressAndNullPointerAreNoOps) {
  const call_t id = GetParam().maker;
  if (InfoOf(id).raw) {
    // The count of 3 must not lead the call to walk a list whose address is NULL.
    EXPECT_EQ(RecycleRaw(id, nullptr, 3), 0);
  } else {
    EXPECT_EQ(RecycleFreq(id, nullptr), 0);
  }
  held_result_t none;
  none.count = 3;  // a count with a NULL pointer: nothing to walk
  EXPECT_TRUE(Release(id, none));
}

TEST_P(release_test, SecondReleaseIsANoOp) {
  const call_t id = GetParam().maker;
  held_result_t held;
  ASSERT_EQ(Make(id, handle(), held), 0);
  EXPECT_TRUE(Release(id, held));
  // The first release cleared the pointer, so this one must return 0 without touching the block
  // again.
  EXPECT_TRUE(Release(id, held));
}

INSTANTIATE_TEST_SUITE_P(calls, release_test, ::testing::ValuesIn(kReleaseRows),
                         [](const ::testing::TestParamInfo<release_row_t> &info) {
                           return std::string(info.param.name);
                         });

// Results belong to the host: they outlive the handle that made them, and
// destroying one handle leaves the others working.
TEST_F(handle_fixture_t, ResultsAreReleasedAfterTheirHandleIsDestroyed) {
  kavri_cwseg_handle_t *own = nullptr;
  ASSERT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &own), 0);
  // Making and releasing are separate loops, so that all four results are alive together when the
  // handle goes.
  std::vector<held_result_t> held(std::size(kReleaseRows));
  for (size_t i = 0; i < held.size(); ++i) {
    ASSERT_EQ(Make(kReleaseRows[i].maker, own, held[i]), 0) << kReleaseRows[i].name;
  }
  EXPECT_EQ(kavri_cwseg_destroy(&own), 0);
  EXPECT_EQ(own, nullptr);
  for (size_t i = 0; i < held.size(); ++i) {
    EXPECT_TRUE(Release(kReleaseRows[i].maker, held[i])) << kReleaseRows[i].name;
  }
  // Uses the fixture's own handle, which must still work after the other one was destroyed.
  const outcome_t after = Segment(call_t::seg_utf8, handle(), nullptr, TextOf("中国"));
  EXPECT_EQ(after.rc, 0);
  EXPECT_EQ(after.words.size(), 1u);
}

}  // namespace
