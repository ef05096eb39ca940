// The out-of-memory report: one representative allocation site per unit is
// made to fail, and the process must write exactly
// "out of memory in <unit:function:line>\n" to standard error and exit 1.
//
// This executable defines malloc, calloc and realloc itself (forwarding to
// glibc's own entry points), so the library, friso and libstdc++ all allocate
// through it.  A plan names one allocation: its function (or any), its size
// and its ordinal n among the allocations of that size after arming; the n-th
// returns NULL.  Sizes are chosen so that the site is identifiable: where the
// site is the call's last allocation of its size, a dry run of the same call
// counts them first.
//
// Each failure ends a process, so every row runs in a forked child, with its
// standard error on a pipe; the engine is built in the parent and inherited.
// Not built under sanitizers, whose runtimes own malloc.  Built once for each
// engine (KAVRI_OOM_FAST_ENGINE), on a configuration that selects it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kavri_cwseg.h"
#include "engine/friso/kavri_cwseg_friso.h"  // only for sizes: containers, friso's task

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);

namespace {

enum class alloc_fn_t { any, malloc_fn, calloc_fn, realloc_fn };

// The armed plan.  Single-threaded test; atomics keep the hooks simple and
// safe against the compiler.
struct plan_state_t {
  std::atomic<bool> armed{false};
  alloc_fn_t fn = alloc_fn_t::any;
  size_t size = 0;
  uint64_t fail_at = 0;  // ordinal that fails; 0 counts without failing
  std::atomic<uint64_t> seen{0};
};
plan_state_t g_plan;

bool ShouldFail(alloc_fn_t fn, size_t size) {
  if (!g_plan.armed.load(std::memory_order_relaxed)) return false;
  if (size != g_plan.size || (g_plan.fn != alloc_fn_t::any && g_plan.fn != fn)) return false;
  const uint64_t ordinal = g_plan.seen.fetch_add(1, std::memory_order_relaxed) + 1;
  return ordinal == g_plan.fail_at;
}

void Arm(alloc_fn_t fn, size_t size, uint64_t fail_at) {
  g_plan.fn = fn;
  g_plan.size = size;
  g_plan.fail_at = fail_at;
  g_plan.seen.store(0, std::memory_order_relaxed);
  g_plan.armed.store(true, std::memory_order_relaxed);
}

uint64_t Disarm() {
  g_plan.armed.store(false, std::memory_order_relaxed);
  return g_plan.seen.load(std::memory_order_relaxed);
}

}  // namespace

extern "C" void *malloc(size_t size) {
  return ShouldFail(alloc_fn_t::malloc_fn, size) ? nullptr : __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) {
  // Only the product matters for the plan; an overflowing one never matches.
  size_t bytes = 0;
  const bool fits = !__builtin_mul_overflow(count, size, &bytes);
  return fits && ShouldFail(alloc_fn_t::calloc_fn, bytes) ? nullptr : __libc_calloc(count, size);
}

extern "C" void *realloc(void *block, size_t size) {
  return ShouldFail(alloc_fn_t::realloc_fn, size) ? nullptr : __libc_realloc(block, size);
}

namespace {

// ---------------------------------------------------------------------------
// The calls under test
// ---------------------------------------------------------------------------

kavri_cwseg_handle_t *g_handle = nullptr;

// Runs one call and releases what it made; the result code is not needed.
using call_t = std::function<void()>;

call_t Utf8Raw(std::string text) {
  return [text] {
    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = 0;
    if (kavri_cwseg_seg_utf8_raw(g_handle, nullptr, text.data(), text.size(), &items, &count) ==
        0) {
      kavri_cwseg_recycle_utf8_raw(&items, count);
    }
  };
}

call_t Utf8Spans(std::string text) {
  return [text] {
    kavri_cwseg_span_t *items = nullptr;
    uint64_t count = 0;
    if (kavri_cwseg_seg_utf8_spans(g_handle, nullptr, text.data(), text.size(), &items, &count) ==
        0) {
      kavri_cwseg_recycle_utf8_spans(&items, count);
    }
  };
}

call_t Utf8Freq(std::string text) {
  return [text] {
    kavri_cwseg_wordfreq_list_t *list = nullptr;
    if (kavri_cwseg_seg_utf8(g_handle, nullptr, text.data(), text.size(), &list) == 0) {
      kavri_cwseg_recycle_utf8(&list);
    }
  };
}

call_t Ucs2Freq(std::vector<uint16_t> text) {
  return [text] {
    kavri_cwseg_wordfreq_list_t *list = nullptr;
    if (kavri_cwseg_seg(g_handle, nullptr, text.data(), text.size(), &list) == 0) {
      kavri_cwseg_recycle(&list);
    }
  };
}

call_t Init() {
  return [] {
    kavri_cwseg_handle_t *handle = nullptr;
    if (kavri_cwseg_init(KAVRI_OOM_CONF_DIR, nullptr, &handle) == 0) kavri_cwseg_destroy(&handle);
  };
}

// A UCS-2 text of `n` units in the other byte order: 0xFFFE, then swapped
// U+4E2D (中).
std::vector<uint16_t> SwappedText(size_t n) {
  std::vector<uint16_t> text(n, 0x2D4E);
  text[0] = 0xFFFE;
  return text;
}

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

enum class pick_t { first, last };  // last: counted by a dry run

struct row_t {
  const char *name;
  call_t call;
  alloc_fn_t fn;
  size_t size;
  pick_t pick;
  const char *expected;  // the whole of standard error
};

void PrintTo(const row_t &row, std::ostream *os) { *os << row.name; }

// "中文分词" is one token of 12 bytes, so its word buffer is 13 bytes.
const std::string kOneWord = "中文分词";
// Three tokens ("中文分词", "，", "北京"), so the raw item array is 3 * 16 =
// 48 bytes, a size that the growth of the token sequence (1, 2, 4 ... records
// of 16 bytes) never takes.
const std::string kThreeWords = "中文分词，北京";
// Two distinct words: the record is the call's last 24-byte allocation, the
// item array after it being 2 * 24 bytes.
const std::string kTwoWords = "中文 abc";
// friso_new_task itself never returns NULL: Debian's friso ends the process
// on its own failed allocations ("Unable to do the memory allocation" on
// standard output, exit 1).  The engine's own step there, growing the task
// to this size, is what can fail.
constexpr size_t kGrownTask = sizeof(friso_task_entry) + 8;

std::vector<row_t> Rows() {
  return {
      // kavri-cwseg\kavri_cwseg
      {"init_handle_record", Init(), alloc_fn_t::calloc_fn, sizeof(void *) * 2, pick_t::first,
       "out of memory in <kavri-cwseg\\kavri_cwseg:kavri_cwseg_init:67>\n"},
      // (1000 + 1) units of 2 bytes; the first allocation of the call.
      {"seg_byte_swapped_copy", Ucs2Freq(SwappedText(1000)), alloc_fn_t::malloc_fn, 1001 * 2,
       pick_t::first, "out of memory in <kavri-cwseg\\kavri_cwseg:kavri_cwseg_seg:113>\n"},
      {"seg_utf8_raw_item_array", Utf8Raw(kThreeWords), alloc_fn_t::malloc_fn,
       3 * sizeof(kavri_cwseg_rawword_t), pick_t::last,
       "out of memory in <kavri-cwseg\\kavri_cwseg:kavri_cwseg_seg_utf8_raw:596>\n"},
      // A span call reports as its raw call does, under its own name.
      {"seg_utf8_spans_item_array", Utf8Spans(kThreeWords), alloc_fn_t::malloc_fn,
       3 * sizeof(kavri_cwseg_span_t), pick_t::last,
       "out of memory in <kavri-cwseg\\kavri_cwseg:kavri_cwseg_seg_utf8_spans:596>\n"},
      {"seg_utf8_record", Utf8Freq(kTwoWords), alloc_fn_t::calloc_fn,
       sizeof(kavri_cwseg_wordfreq_list_t), pick_t::last,
       "out of memory in <kavri-cwseg\\kavri_cwseg:kavri_cwseg_seg_utf8:508>\n"},
      {"seg_utf8_item_array", Utf8Freq(kTwoWords), alloc_fn_t::malloc_fn,
       2 * sizeof(kavri_cwseg_wordfreq_t), pick_t::last,
       "out of memory in <kavri-cwseg\\kavri_cwseg:kavri_cwseg_seg_utf8:513>\n"},

#if KAVRI_OOM_FAST_ENGINE
      // kavri-cwseg\fast\kavri_cwseg_fast: the containers and the word copies.
      // The span calls take the engine's records; the raw calls its raw
      // items, with room for the 12-byte text's estimate of 7 words.
      {"raw_segmenting_sequence", Utf8Spans(kOneWord), alloc_fn_t::any,
       sizeof(kavri_cwseg_token_seq_t), pick_t::first,
       "out of memory in <kavri-cwseg\\fast\\kavri_cwseg_fast:"
       "kavri_cwseg_algimpl_fast_t::RawSegmenting:147>\n"},
      {"raw_segmenting_items", Utf8Raw(kOneWord), alloc_fn_t::any,
       7 * sizeof(kavri_cwseg_rawword_t), pick_t::first,
       "out of memory in <kavri-cwseg\\fast\\kavri_cwseg_fast:"
       "kavri_cwseg_algimpl_fast_t::RawSegmenting:147>\n"},
      {"raw_segmenting_word", Utf8Raw(kOneWord), alloc_fn_t::malloc_fn, 13, pick_t::last,
       "out of memory in <kavri-cwseg\\fast\\kavri_cwseg_fast:"
       "kavri_cwseg_algimpl_fast_t::RawSegmenting:36>\n"},
      // The engine counts into the call's own map: its room for the 60-byte
      // text's estimate of 19 entries of 24 bytes, and, for UCS-2 words,
      // the 512-byte arena of the words.
      {"segmenting_map_room", Utf8Freq(kOneWord + kOneWord + kOneWord + kOneWord + kOneWord),
       alloc_fn_t::malloc_fn, 19 * 24, pick_t::first,
       "out of memory in <kavri-cwseg\\fast\\kavri_cwseg_fast:"
       "kavri_cwseg_algimpl_fast_t::Segmenting:126>\n"},
      {"segmenting_map_arena", Ucs2Freq({0x4E2D, 0x6587, 0x5206, 0x8BCD}), alloc_fn_t::malloc_fn,
       512, pick_t::first,
       "out of memory in <kavri-cwseg\\fast\\kavri_cwseg_fast:"
       "kavri_cwseg_algimpl_fast_t::Segmenting:36>\n"},
      {"segmenting_word", Utf8Freq(kOneWord), alloc_fn_t::malloc_fn, 13, pick_t::last,
       "out of memory in <kavri-cwseg\\fast\\kavri_cwseg_fast:"
       "kavri_cwseg_algimpl_fast_t::Segmenting:36>\n"},
#else
      // kavri-cwseg\kavri_cwseg_algimpl
      // The token sequence is the first allocation of its size: the text
      // buffer before it is the text's size + 8.
      {"raw_segmenting_sequence", Utf8Raw(kOneWord), alloc_fn_t::any,
       sizeof(kavri_cwseg_token_seq_t), pick_t::first,
       "out of memory in "
       "<kavri-cwseg\\kavri_cwseg_algimpl:kavri_cwseg_algimpl_friso_t::RawSegmenting:169>\n"},
      // friso's task is grown by 8 bytes; no other realloc of the call has that size.
      {"raw_segmenting_task", Utf8Raw(kOneWord), alloc_fn_t::realloc_fn, kGrownTask, pick_t::first,
       "out of memory in "
       "<kavri-cwseg\\kavri_cwseg_algimpl:kavri_cwseg_algimpl_friso_t::RawSegmenting:173>\n"},
      {"raw_segmenting_word", Utf8Raw(kOneWord), alloc_fn_t::malloc_fn, 13, pick_t::last,
       "out of memory in "
       "<kavri-cwseg\\kavri_cwseg_algimpl:kavri_cwseg_algimpl_friso_t::RawSegmenting:179>\n"},
      // Likewise the frequency map.
      {"segmenting_map", Utf8Freq(kOneWord), alloc_fn_t::any, sizeof(kavri_cwseg_freq_map_t),
       pick_t::first,
       "out of memory in "
       "<kavri-cwseg\\kavri_cwseg_algimpl:kavri_cwseg_algimpl_friso_t::Segmenting:111>\n"},
      {"segmenting_task", Utf8Freq(kOneWord), alloc_fn_t::realloc_fn, kGrownTask, pick_t::first,
       "out of memory in "
       "<kavri-cwseg\\kavri_cwseg_algimpl:kavri_cwseg_algimpl_friso_t::Segmenting:115>\n"},
      {"segmenting_word", Utf8Freq(kOneWord), alloc_fn_t::malloc_fn, 13, pick_t::last,
       "out of memory in "
       "<kavri-cwseg\\kavri_cwseg_algimpl:kavri_cwseg_algimpl_friso_t::Segmenting:121>\n"},
#endif
  };
}

// ---------------------------------------------------------------------------
// Running one row in a child
// ---------------------------------------------------------------------------

struct child_result_t {
  int status = -1;  // from waitpid
  std::string stderr_text;
};

// Forks; the child arms the plan, runs the call and, should the call return,
// exits 99.  Standard error of the child goes to a pipe.
child_result_t RunInChild(const row_t &row, uint64_t fail_at) {
  child_result_t result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  std::fflush(nullptr);  // no buffered output is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    Arm(row.fn, row.size, fail_at);
    row.call();
    _exit(99);
  }
  close(fds[1]);
  char buffer[256];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    result.stderr_text.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  if (pid > 0) waitpid(pid, &result.status, 0);
  return result;
}

class OutOfMemoryTest : public ::testing::TestWithParam<row_t> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(kavri_cwseg_init(KAVRI_OOM_CONF_DIR, nullptr, &g_handle), 0);
  }
  static void TearDownTestSuite() { kavri_cwseg_destroy(&g_handle); }
};

TEST_P(OutOfMemoryTest, ReportsItsSiteAndExits1) {
  const row_t &row = GetParam();
  ASSERT_NE(g_handle, nullptr);
  row.call();  // warm-up: later runs allocate alike
  Arm(row.fn, row.size, 0);
  row.call();
  const uint64_t matching = Disarm();
  ASSERT_GT(matching, 0u) << "the call makes no allocation of " << row.size << " bytes";

  const child_result_t child = RunInChild(row, row.pick == pick_t::first ? 1 : matching);
  ASSERT_TRUE(WIFEXITED(child.status)) << "the child did not exit normally";
  EXPECT_EQ(WEXITSTATUS(child.status), 1) << "stderr: " << child.stderr_text;
  EXPECT_EQ(child.stderr_text, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Sites, OutOfMemoryTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<row_t> &info) {
                           return std::string(info.param.name);
                         });

// The interposer itself: an armed plan fails exactly the planned allocation.
TEST(AllocationPlanTest, FailsOnlyThePlannedAllocation) {
  void *(*volatile allocate)(size_t) = std::malloc;  // not elided by the optimiser
  Arm(alloc_fn_t::malloc_fn, 12345, 2);
  void *first = allocate(12345);
  void *other_size = allocate(12346);
  void *second = allocate(12345);
  void *third = allocate(12345);
  EXPECT_EQ(Disarm(), 3u);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(other_size, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  std::free(first);
  std::free(other_size);
  std::free(third);
}

}  // namespace
