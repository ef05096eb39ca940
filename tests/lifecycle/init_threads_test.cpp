// Many threads in kavri_cwseg_init at once: one
// manager, one friso singleton, one load of friso.ini, and results that agree
// with each other whichever caller came first.
// Each scenario runs in a fresh process (a fresh engine); on POSIX a forked
// child, single-threaded when forked, which ThreadSanitizer supports.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lifecycle_support.h"

namespace {

using namespace lifecycle;

constexpr int kThreads = 32;
constexpr char kSample[] = "我们在北京学习中文分词 hello 2024";

// Lets every thread through at once, when the last one has arrived.
class start_gate_t {
 public:
  explicit start_gate_t(int count) : waiting_(count) {}
  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) {
      open_.notify_all();
      return;
    }
    open_.wait(lock, [this] { return waiting_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  int waiting_;
};

// What one thread saw.
struct outcome_t {
  int result = -2;
  kavri_cwseg_handle_t *handle = nullptr;
  const char *dir = nullptr;
};

// Starts one thread per entry of `dirs`, all calling kavri_cwseg_init with
// their directory at once, and returns what each got.
std::vector<outcome_t> InitAtOnce(const std::vector<std::string> &dirs) {
  std::vector<outcome_t> outcomes(dirs.size());
  start_gate_t gate(static_cast<int>(dirs.size()));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < dirs.size(); ++i) {
    threads.emplace_back([&, i] {
      outcomes[i].dir = dirs[i].c_str();
      gate.ArriveAndWait();
      outcomes[i].result = kavri_cwseg_init(dirs[i].c_str(), nullptr, &outcomes[i].handle);
    });
  }
  for (std::thread &t : threads) t.join();
  return outcomes;
}

// Checks that every call got a handle and all share the one ready manager,
// then destroys the handles.
void ExpectOneSharedManager(std::vector<outcome_t> &outcomes) {
  kavri_cwseg_algimpl_mgr_t *const mgr = manager_singleton::GetInstance(nullptr);
  ASSERT_NE(mgr, nullptr);
  EXPECT_TRUE(mgr->IsReady());
  std::set<kavri_cwseg_handle_t *> distinct;
  for (outcome_t &o : outcomes) {
    EXPECT_EQ(o.result, 0) << o.dir;
    ASSERT_NE(o.handle, nullptr);
    distinct.insert(o.handle);
    EXPECT_EQ(View(o.handle)->mgr, mgr);
  }
  EXPECT_EQ(distinct.size(), outcomes.size());
  for (outcome_t &o : outcomes) {
    EXPECT_EQ(kavri_cwseg_destroy(&o.handle), 0);
  }
}

void ExpectAllRefused(const std::vector<outcome_t> &outcomes) {
  for (const outcome_t &o : outcomes) {
    EXPECT_EQ(o.result, -1) << o.dir;
    EXPECT_EQ(o.handle, nullptr);
  }
  EXPECT_FALSE(manager_singleton::Exists());
}

class InitThreads : public ::testing::Test {
 protected:
  temp_dir_t tmp;
  std::string BadDir() const { return tmp.dir(); }  // holds no friso.ini
};

TEST_F(InitThreads, GoodDirectoryGivesOneEngine) {
  RunInChild([] {
    ResetLoadCounter();
    std::vector<outcome_t> outcomes = InitAtOnce(std::vector<std::string>(kThreads, ConfDir()));
    ExpectOneSharedManager(outcomes);
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_EQ(FirstLoadPath(), ConfFile());
  });
}

TEST_F(InitThreads, BadDirectoryRefusesEveryoneWithOneLoadAttempt) {
  const std::string bad = BadDir();
  RunInChild([&bad] {
    ResetLoadCounter();
    const std::vector<outcome_t> outcomes = InitAtOnce(std::vector<std::string>(kThreads, bad));
    ExpectAllRefused(outcomes);
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_TRUE(friso_singleton::Exists());
    EXPECT_FALSE(friso_singleton::GetInstance(nullptr)->IsReady());
  });
}

// Every thread builds, finds not ready and releases managers in a loop: no
// call may read a manager that another call has released.
TEST_F(InitThreads, RepeatedRefusalsAtOnce) {
  const std::string bad = BadDir();
  RunInChild([&bad] {
    ResetLoadCounter();
    // The first call is a bad one, so that the outcome is known.
    kavri_cwseg_handle_t *first = nullptr;
    EXPECT_EQ(kavri_cwseg_init(bad.c_str(), nullptr, &first), -1);
    constexpr int kRounds = 200;
    std::vector<int> refused(kThreads, 0);
    start_gate_t gate(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        // Half the threads name the good directory: it cannot help any more.
        const std::string dir = i % 2 == 0 ? bad : ConfDir();
        gate.ArriveAndWait();
        for (int round = 0; round < kRounds; ++round) {
          kavri_cwseg_handle_t *handle = nullptr;
          if (kavri_cwseg_init(dir.c_str(), nullptr, &handle) == -1 && handle == nullptr) {
            ++refused[i];
          }
        }
      });
    }
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(refused[i], kRounds) << "thread " << i;
    EXPECT_FALSE(manager_singleton::Exists());
    EXPECT_EQ(LoadCalls(), 1);
  });
}

// Good and bad directories race for the first call.  Whichever wins, the
// results agree: all succeed on one manager if the good one was loaded, all
// fail if the bad one was.
TEST_F(InitThreads, MixedFirstCallersAgree) {
  const std::string bad = BadDir();
  constexpr int kRuns = 12;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    RunInChild([&bad, run] {
      ResetLoadCounter();
      std::vector<std::string> dirs;
      for (int i = 0; i < kThreads; ++i) {
        // Alternate which kind starts first in the thread list.
        dirs.push_back((i + run) % 2 == 0 ? ConfDir() : bad);
      }
      std::vector<outcome_t> outcomes = InitAtOnce(dirs);
      ASSERT_EQ(LoadCalls(), 1);
      if (FirstLoadPath() == ConfFile()) {
        ExpectOneSharedManager(outcomes);
      } else {
        EXPECT_EQ(FirstLoadPath(), bad + "friso.ini");
        ExpectAllRefused(outcomes);
      }
    });
  }
}

// Handles come and go on many threads while others segment: the engine is
// built once and every handle reaches it.
TEST_F(InitThreads, InitSegmentDestroyOnManyThreads) {
  RunInChild([] {
    ResetLoadCounter();
    constexpr int kRounds = 20;
    std::vector<int> good(kThreads, 0);
    start_gate_t gate(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        gate.ArriveAndWait();
        for (int round = 0; round < kRounds; ++round) {
          kavri_cwseg_handle_t *handle = nullptr;
          if (kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle) != 0) continue;
          kavri_cwseg_rawword_t *items = nullptr;
          uint64_t count = 0;
          if (kavri_cwseg_seg_utf8_raw(handle, nullptr, kSample, std::strlen(kSample), &items,
                                       &count) == 0 &&
              count > 1) {
            ++good[i];
          }
          kavri_cwseg_recycle_utf8_raw(&items, count);
          kavri_cwseg_destroy(&handle);
        }
      });
    }
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(good[i], kRounds) << "thread " << i;
    EXPECT_EQ(LoadCalls(), 1);
  });
}

}  // namespace
