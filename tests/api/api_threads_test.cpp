// Many host threads at once, each running all nine calls over real texts in
// an order of its own, on one shared handle, on several handles with their
// own converter contexts, and on handles that the threads open and close
// while the others segment.  Every result must equal the one that a single
// thread computed first.  Built also under ThreadSanitizer (build-api-tsan).

#include "api_support.h"
#include "kavri_cscvt.h"
#include "kavri_cwseg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavri_api_test;

constexpr size_t kThreads = 12;
constexpr size_t kJobsPerOwnHandle = 40;

const kavri_cwseg_options_t kClrAlnum{0, 0, 1};
const kavri_cwseg_options_t *const kOptions[] = {nullptr, &kClrAlnum};

struct job_t {
  call_t id;
  size_t text;
  size_t options;
};

// A converter context owned by the test.
class context_t {
 public:
  explicit context_t(uint32_t flags) { EXPECT_EQ(kavri_cscvt_create(flags, &ctx_), 0); }
  ~context_t() { kavri_cscvt_destroy(&ctx_); }
  context_t(const context_t &) = delete;
  context_t &operator=(const context_t &) = delete;
  void *get() const { return ctx_; }

 private:
  void *ctx_ = nullptr;
};

// Starts every thread's work at the same moment.
class start_line_t {
 public:
  explicit start_line_t(size_t parties) : parties_(parties) {}
  void ArriveAndWait() {
    ++arrived_;
    while (arrived_.load() < parties_) std::this_thread::yield();
  }

 private:
  const size_t parties_;
  std::atomic<size_t> arrived_{0};
};

class threads_test : public handle_fixture_t {
 protected:
  void SetUp() override {
    handle_fixture_t::SetUp();
    const std::vector<std::string> lines = RealLines(240);
    ASSERT_EQ(lines.size(), 240u);
    for (const std::string &t : RealTexts(lines, 8)) texts_.push_back(TextOf(t));
    texts_.push_back(TextOf("abc 123"));  // every word dropped by clr_alnum

    for (const call_info_t &info : kCalls) {
      for (size_t t = 0; t < texts_.size(); ++t) {
        for (size_t o = 0; o < std::size(kOptions); ++o) jobs_.push_back({info.id, t, o});
      }
    }
    for (const job_t &job : jobs_) expected_.push_back(RunJob(handle(), job));
  }

  outcome_t RunJob(kavri_cwseg_handle_t *h, const job_t &job) const {
    return Segment(job.id, h, kOptions[job.options], texts_[job.text]);
  }

  // Runs every job on every thread, each thread in its own order, and
  // returns a report of the results that differ from the expected ones.
  // With `open_own` each thread uses handles of its own instead of one of
  // `shared`, closing and opening one every kJobsPerOwnHandle jobs.
  std::string RunOnThreads(const std::vector<kavri_cwseg_handle_t *> &shared, bool open_own) {
    start_line_t start(kThreads);
    std::vector<std::string> reports(kThreads);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < kThreads; ++t) {
      pool.emplace_back([&, t] {
        std::vector<size_t> order(jobs_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(t) + 1));
        start.ArriveAndWait();

        kavri_cwseg_handle_t *own = nullptr;
        std::ostringstream report;
        size_t wrong = 0;
        for (size_t n = 0; n < order.size(); ++n) {
          if (open_own && n % kJobsPerOwnHandle == 0) {
            kavri_cwseg_destroy(&own);
            if (kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &own) != 0) {
              report << "thread " << t << ": init failed\n";
              break;
            }
          }
          const job_t &job = jobs_[order[n]];
          const outcome_t got = RunJob(open_own ? own : shared[t % shared.size()], job);
          if (got == expected_[order[n]]) continue;
          if (wrong++ == 0) {
            report << "thread " << t << ", " << job.id << " on text " << job.text << ":\n got "
                   << got << "\n want " << expected_[order[n]] << "\n";
          }
        }
        if (wrong != 0) report << "thread " << t << ": " << wrong << " results differ\n";
        kavri_cwseg_destroy(&own);
        reports[t] = report.str();
      });
    }
    for (std::thread &th : pool) th.join();
    std::string all;
    for (const std::string &r : reports) all += r;
    return all;
  }

  std::vector<text_t> texts_;
  std::vector<job_t> jobs_;
  std::vector<outcome_t> expected_;
};

TEST_F(threads_test, OneHandleSharedByAllThreads) {
  EXPECT_EQ(RunOnThreads({handle()}, false), "");
}

TEST_F(threads_test, SeveralHandlesWithTheirOwnContexts) {
  const context_t strict(0);
  const context_t replacing(KAVRI_CSCVT_REPLACE);
  std::vector<kavri_cwseg_handle_t *> handles;
  for (void *ctx : {static_cast<void *>(nullptr), strict.get(), replacing.get(), strict.get()}) {
    kavri_cwseg_handle_t *h = nullptr;
    ASSERT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, ctx, &h), 0);
    handles.push_back(h);
  }
  EXPECT_EQ(RunOnThreads(handles, false), "");
  for (kavri_cwseg_handle_t *&h : handles) kavri_cwseg_destroy(&h);
}

TEST_F(threads_test, HandlesOpenedAndClosedWhileOthersSegment) {
  EXPECT_EQ(RunOnThreads({}, true), "");
}

}  // namespace
