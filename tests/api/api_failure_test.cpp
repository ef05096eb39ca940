// Failure paths of the calls that convert: a converter that fails on demand.
//
// This executable defines the three converter functions that the library
// calls.  Its own symbols come first in the dynamic lookup scope, so
// libkavri_cwseg.so reaches these definitions; when no test has armed them
// they forward to kavri-charconv through dlsym(RTLD_NEXT).  They also keep
// the books on every output handed out and every output recycled, so a test
// can prove that each converted word goes back exactly once.  Leaks of the
// library's own blocks show under LeakSanitizer, which each test runs at its
// end in an address-sanitised build (build-api-asan).  A leak stays in every
// later report of the same process; ctest gives each test its own.

#include "api_support.h"
#include "kavri_cscvt.h"
#include "kavri_cwseg.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KAVRI_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRI_TEST_LSAN 1
#endif
#endif
#ifdef KAVRI_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// ===========================================================================
// The converter on demand
// ===========================================================================

constexpr long kNever = -1;

enum class output_t { word, text };

struct converter_books_t {
  // Arming.
  long fail_word_at = kNever;  // index of the word conversion that fails
  bool fail_text = false;      // every whole-text conversion fails
  // Books, since the last Reset.
  long word_calls = 0;                          // word conversions attempted
  long text_calls = 0;                          // whole-text conversions attempted
  std::vector<const void *> words_out;          // word outputs handed out, in order
  std::multimap<const void *, output_t> live;   // handed out, not yet recycled
  std::vector<const void *> words_recycled;     // word outputs recycled, in order
  long texts_recycled = 0;                      // whole-text outputs recycled
  long stray_recycles = 0;                      // not handed out, or already recycled
};

std::mutex &BooksLock() {
  static std::mutex lock;
  return lock;
}

converter_books_t &Books() {
  static converter_books_t books;
  return books;
}

void ResetBooks() {
  std::lock_guard<std::mutex> guard(BooksLock());
  Books() = converter_books_t{};
}

converter_books_t BooksNow() {
  std::lock_guard<std::mutex> guard(BooksLock());
  return Books();
}

template <class Fn>
Fn Real(const char *name) {
  void *symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    ADD_FAILURE() << "the real " << name << " is not reachable: " << dlerror();
    std::abort();
  }
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

extern "C" {

int32_t kavri_cscvt_utf8_to_unicode(void *ctx, const char *src, uint64_t src_len,
                                    uint16_t **pdest, uint64_t *pdest_len) {
  static const auto real = Real<decltype(&kavri_cscvt_utf8_to_unicode)>(__func__);
  {
    std::lock_guard<std::mutex> guard(BooksLock());
    if (Books().word_calls++ == Books().fail_word_at) return -1;  // leaves *pdest alone
  }
  const int32_t rc = real(ctx, src, src_len, pdest, pdest_len);
  if (rc == 0) {
    std::lock_guard<std::mutex> guard(BooksLock());
    Books().words_out.push_back(*pdest);
    Books().live.emplace(*pdest, output_t::word);
  }
  return rc;
}

int32_t kavri_cscvt_unicode_to_utf8(void *ctx, const uint16_t *src, uint64_t src_len,
                                    char **pdest, uint64_t *pdest_len) {
  static const auto real = Real<decltype(&kavri_cscvt_unicode_to_utf8)>(__func__);
  {
    std::lock_guard<std::mutex> guard(BooksLock());
    ++Books().text_calls;
    if (Books().fail_text) return -1;
  }
  const int32_t rc = real(ctx, src, src_len, pdest, pdest_len);
  if (rc == 0) {
    std::lock_guard<std::mutex> guard(BooksLock());
    Books().live.emplace(*pdest, output_t::text);
  }
  return rc;
}

int32_t kavri_cscvt_dest_recycle(void *pdest) {
  static const auto real = Real<decltype(&kavri_cscvt_dest_recycle)>(__func__);
  if (pdest != nullptr) {
    void *block = nullptr;
    std::memcpy(&block, pdest, sizeof block);
    if (block != nullptr) {
      std::lock_guard<std::mutex> guard(BooksLock());
      converter_books_t &books = Books();
      const auto it = books.live.find(block);
      if (it == books.live.end()) {
        ++books.stray_recycles;
      } else if (it->second == output_t::word) {
        books.words_recycled.push_back(block);
        books.live.erase(it);
      } else {
        ++books.texts_recycled;
        books.live.erase(it);
      }
    }
  }
  return real(pdest);
}

}  // extern "C"

namespace {

using namespace kavri_api_test;

// Repeats, so that the raw calls and the frequency calls convert different
// numbers of words.
const char kText[] =
    "中国人民银行今天发布了新的货币政策，经济学家认为这将促进中国经济的发展。"
    "中国人民银行 2023 年 GDP 增长 5.2%";

class failure_fixture_t : public handle_fixture_t {
 protected:
  void SetUp() override {
    handle_fixture_t::SetUp();
    ResetBooks();
  }
  void TearDown() override {
    ResetBooks();
#ifdef KAVRI_TEST_LSAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "blocks leaked, see the report above";
#endif
  }
  static void Arm(long fail_word_at, bool fail_text) {
    std::lock_guard<std::mutex> guard(BooksLock());
    Books().fail_word_at = fail_word_at;
    Books().fail_text = fail_text;
  }
};

template <class Param>
class failure_param_fixture_t : public failure_fixture_t,
                                public ::testing::WithParamInterface<Param> {};

// Runs `id` with fresh result variables; true when it failed and left them
// as they were.
bool FailsUntouched(call_t id, kavri_cwseg_handle_t *handle, const text_t &text) {
  const outcome_t out = Segment(id, handle, nullptr, text);
  return out.rc == -1 && out.untouched;
}

std::vector<const void *> Sorted(std::vector<const void *> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// ===========================================================================
// A word's conversion fails
// ===========================================================================

enum class where_t { first, second, middle, last };

struct word_failure_row_t {
  call_t id;
  where_t where;
};

long IndexOf(where_t where, long n) {
  switch (where) {
    case where_t::first: return 0;
    case where_t::second: return 1;
    case where_t::middle: return n / 2;
    case where_t::last: return n - 1;
  }
  return 0;
}

const char *WhereName(where_t where) {
  switch (where) {
    case where_t::first: return "first";
    case where_t::second: return "second";
    case where_t::middle: return "middle";
    case where_t::last: return "last";
  }
  return "?";
}

void PrintTo(const word_failure_row_t &row, std::ostream *os) {
  *os << InfoOf(row.id).name << ", " << WhereName(row.where) << " word fails";
}

constexpr call_t kUcs2WordCalls[] = {call_t::seg, call_t::seg_utf8_2_ucs2, call_t::ucs2_raw,
                                     call_t::utf8_2_ucs2_raw};

std::vector<word_failure_row_t> WordFailureRows() {
  std::vector<word_failure_row_t> rows;
  for (call_t id : kUcs2WordCalls) {
    for (where_t w : {where_t::first, where_t::second, where_t::middle, where_t::last}) {
      rows.push_back({id, w});
    }
  }
  return rows;
}

using word_failure_test = failure_param_fixture_t<word_failure_row_t>;

TEST_P(word_failure_test, EarlierWordsGoBackOnceAndNothingIsHandedOver) {
  const auto [id, where] = GetParam();
  const text_t text = TextOf(kText);
  const long n = static_cast<long>(Segment(id, handle(), nullptr, text).words.size());
  ASSERT_GE(n, 4) << "the text must give the four positions apart";
  const long k = IndexOf(where, n);
  ResetBooks();

  Arm(k, false);
  EXPECT_TRUE(FailsUntouched(id, handle(), text));
  const converter_books_t books = BooksNow();
  EXPECT_EQ(books.word_calls, k + 1) << "conversion must stop at the failed word";
  ASSERT_EQ(books.words_out.size(), static_cast<size_t>(k));
  EXPECT_TRUE(books.live.empty()) << books.live.size() << " outputs never recycled";
  EXPECT_EQ(books.stray_recycles, 0);
  // The k converted words, each once; the whole text's output, if any, once.
  EXPECT_EQ(Sorted(books.words_recycled), Sorted(books.words_out));
  EXPECT_EQ(books.texts_recycled, InfoOf(id).ucs2_in ? 1 : 0);

  // The failure leaves nothing behind that would spoil the next call.
  Arm(kNever, false);
  EXPECT_EQ(Segment(id, handle(), nullptr, text).words.size(), static_cast<size_t>(n));
}

INSTANTIATE_TEST_SUITE_P(rows, word_failure_test, ::testing::ValuesIn(WordFailureRows()),
                         [](const ::testing::TestParamInfo<word_failure_row_t> &info) {
                           return std::string(InfoOf(info.param.id).name) + "_" +
                                  WhereName(info.param.where);
                         });

// ===========================================================================
// The whole text's conversion fails
// ===========================================================================

using text_failure_test = failure_param_fixture_t<call_t>;

TEST_P(text_failure_test, NothingHandedOverNothingRecycled) {
  const call_t id = GetParam();
  Arm(kNever, true);
  EXPECT_TRUE(FailsUntouched(id, handle(), TextOf(kText)));
  const converter_books_t books = BooksNow();
  EXPECT_EQ(books.text_calls, 1);
  EXPECT_EQ(books.word_calls, 0);
  EXPECT_EQ(books.texts_recycled, 0) << "a failed conversion leaves nothing to recycle";
  EXPECT_EQ(books.stray_recycles, 0);
  EXPECT_TRUE(books.live.empty());
}

INSTANTIATE_TEST_SUITE_P(calls, text_failure_test,
                         ::testing::Values(call_t::ucs2_raw, call_t::ucs2_to_utf8_raw,
                                           call_t::seg, call_t::seg_ucs2,
                                           call_t::seg_ucs2_to_utf8),
                         [](const ::testing::TestParamInfo<call_t> &info) {
                           return std::string(InfoOf(info.param).name);
                         });

// ===========================================================================
// Success: every output goes back exactly once
// ===========================================================================

using success_test = failure_param_fixture_t<call_t>;

TEST_P(success_test, EveryConverterOutputIsRecycledOnce) {
  const call_t id = GetParam();
  const outcome_t out = Segment(id, handle(), nullptr, TextOf(kText));
  ASSERT_EQ(out.rc, 0);
  EXPECT_TRUE(out.released);
  const converter_books_t books = BooksNow();
  EXPECT_EQ(books.words_out.size(), InfoOf(id).ucs2_out ? out.words.size() : 0u);
  EXPECT_EQ(books.text_calls, InfoOf(id).ucs2_in ? 1 : 0);
  EXPECT_EQ(Sorted(books.words_recycled), Sorted(books.words_out));
  EXPECT_EQ(books.texts_recycled, books.text_calls);
  EXPECT_TRUE(books.live.empty()) << books.live.size() << " outputs never recycled";
  EXPECT_EQ(books.stray_recycles, 0);
}

INSTANTIATE_TEST_SUITE_P(calls, success_test,
                         ::testing::Values(call_t::ucs2_raw, call_t::ucs2_to_utf8_raw,
                                           call_t::utf8_raw, call_t::utf8_2_ucs2_raw, call_t::seg,
                                           call_t::seg_ucs2, call_t::seg_ucs2_to_utf8,
                                           call_t::seg_utf8, call_t::seg_utf8_2_ucs2),
                         [](const ::testing::TestParamInfo<call_t> &info) {
                           return std::string(InfoOf(info.param).name);
                         });

}  // namespace
