// The singleton template and its lock, and what init does
// when a lock cannot be created or taken (the library's choice: a guarded
// step never runs unprotected): GetInstance gives NULL, Release leaves the instance,
// Exists falls back to the plain atomic read, and a failing init lock makes
// kavri_cwseg_init return -1.
//
// Failures are injected with the linker's --wrap for pthread_mutex_init and
// pthread_mutex_lock (see CMakeLists.txt; pthread_mutex_destroy is wrapped to
// report the destruction of a locked mutex): only code linked into this
// executable is affected, and only inside a lock_failure_t scope, in which
// no gtest assertion runs (gtest's own mutexes are wrapped too).
// Template probes use their own T and need no fresh process; scenarios that
// go through kavri_cwseg_init run in a forked child.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lifecycle_support.h"

// ---------------------------------------------------------------------------
// Failure injection
// ---------------------------------------------------------------------------

namespace {
std::atomic<bool> g_fail_mutex_init{false};
// While g_lock_script is on, lock number i (from 0) fails when
// g_locks_passing <= i < g_locks_passing + g_locks_failing.
std::atomic<bool> g_lock_script{false};
std::atomic<int> g_lock_calls{0};
std::atomic<int> g_locks_passing{0};
std::atomic<int> g_locks_failing{0};
constexpr int kForever = 1 << 30;
}  // namespace

extern "C" int __real_pthread_mutex_init(pthread_mutex_t *, const pthread_mutexattr_t *);
extern "C" int __real_pthread_mutex_lock(pthread_mutex_t *);
extern "C" int __real_pthread_mutex_destroy(pthread_mutex_t *);

// A mutex destroyed while locked is undefined behaviour; glibc reports it
// with EBUSY, which this makes visible on standard error.
extern "C" int __wrap_pthread_mutex_destroy(pthread_mutex_t *mutex) {
  const int result = __real_pthread_mutex_destroy(mutex);
  if (result != 0) {
    std::fprintf(stderr, "lifecycle: pthread_mutex_destroy failed with %d\n", result);
  }
  return result;
}

extern "C" int __wrap_pthread_mutex_init(pthread_mutex_t *mutex, const pthread_mutexattr_t *attr) {
  if (g_fail_mutex_init.load()) return EAGAIN;
  return __real_pthread_mutex_init(mutex, attr);
}

extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t *mutex) {
  if (g_lock_script.load()) {
    const int call = g_lock_calls.fetch_add(1);
    const int passing = g_locks_passing.load();
    if (call >= passing && call - passing < g_locks_failing.load()) return EINVAL;
  }
  return __real_pthread_mutex_lock(mutex);
}

namespace {

using namespace lifecycle;

// While it lives, mutexes cannot be created (kind kNoCreate), or the first
// `passing` locks succeed and the next `failing` fail (kind kLocks).
class lock_failure_t {
 public:
  enum kind_t { kNoCreate, kLocks };
  explicit lock_failure_t(kind_t kind, int passing = 0, int failing = kForever) : kind_(kind) {
    if (kind_ == kNoCreate) {
      g_fail_mutex_init.store(true);
    } else {
      g_lock_calls.store(0);
      g_locks_passing.store(passing);
      g_locks_failing.store(failing);
      g_lock_script.store(true);
    }
  }
  ~lock_failure_t() { End(); }
  void End() {
    if (kind_ == kNoCreate) {
      g_fail_mutex_init.store(false);
    } else {
      g_lock_script.store(false);
    }
  }

 private:
  kind_t kind_;
};

// A singleton of the tests' own: counts its constructions and destructions.
// Each N is its own instantiation, with its own instance and its own lock.
template <int N>
struct probe_t : kavri_singleton_t<probe_t<N>> {
  static inline int constructed = 0;
  static inline int destroyed = 0;
  static inline std::string last_dir;
  explicit probe_t(const char *ini_dir) {
    ++constructed;
    last_dir = ini_dir == nullptr ? "(null)" : ini_dir;
  }
  ~probe_t() override { ++destroyed; }
};

// ---------------------------------------------------------------------------
// The template with working locks
// ---------------------------------------------------------------------------

TEST(SingletonTemplate, CreatesOnceReleasesOnce) {
  using probe = probe_t<1>;
  using single = kavri_singleton_t<probe>;
  EXPECT_FALSE(single::Exists());
  single::Release();  // nothing to release
  EXPECT_EQ(probe::destroyed, 0);

  probe *const first = single::GetInstance("first/");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(single::Exists());
  EXPECT_EQ(single::GetInstance("second/"), first);
  EXPECT_EQ(single::GetInstance(nullptr), first);
  EXPECT_EQ(probe::constructed, 1);
  EXPECT_EQ(probe::last_dir, "first/");

  single::Release();
  EXPECT_FALSE(single::Exists());
  EXPECT_EQ(probe::destroyed, 1);
  single::Release();
  EXPECT_EQ(probe::destroyed, 1);

  // After a release the next GetInstance builds anew, with its own argument.
  ASSERT_NE(single::GetInstance(nullptr), nullptr);
  EXPECT_EQ(probe::constructed, 2);
  EXPECT_EQ(probe::last_dir, "(null)");
  single::Release();
  EXPECT_EQ(probe::destroyed, 2);
}

TEST(SingletonTemplate, ConcurrentGetInstanceBuildsOne) {
  using probe = probe_t<2>;
  using single = kavri_singleton_t<probe>;
  constexpr int kThreads = 32;
  std::atomic<int> waiting{kThreads};
  std::vector<probe *> got(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      got[i] = single::GetInstance("dir/");
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(probe::constructed, 1);
  for (probe *p : got) EXPECT_EQ(p, got[0]);
  EXPECT_NE(got[0], nullptr);
  single::Release();
}

TEST(SingletonTemplate, MutexAndGuard) {
  kavri_mutex_t mutex;
  EXPECT_TRUE(mutex.Lock());
  EXPECT_TRUE(mutex.Unlock());
  {
    kavri_mutex_guard_t guard(mutex);
    EXPECT_TRUE(guard.Locked());
  }
  // The guard unlocked it: it can be taken again.
  EXPECT_TRUE(mutex.Lock());
  EXPECT_TRUE(mutex.Unlock());
}

// ---------------------------------------------------------------------------
// The template with failing locks
// ---------------------------------------------------------------------------

TEST(SingletonLockFailure, MutexThatCannotBeCreatedRefusesEveryLock) {
  bool locked = true, unlocked = true, guard_locked = true;
  {
    lock_failure_t failure(lock_failure_t::kNoCreate);
    kavri_mutex_t mutex;
    failure.End();
    locked = mutex.Lock();
    unlocked = mutex.Unlock();
    kavri_mutex_guard_t guard(mutex);
    guard_locked = guard.Locked();
  }
  EXPECT_FALSE(locked);
  EXPECT_FALSE(unlocked);
  EXPECT_FALSE(guard_locked);
}

TEST(SingletonLockFailure, FailedLockIsReported) {
  kavri_mutex_t mutex;
  bool locked = true, guard_locked = true;
  {
    lock_failure_t failure(lock_failure_t::kLocks);
    locked = mutex.Lock();
    kavri_mutex_guard_t guard(mutex);
    guard_locked = guard.Locked();
  }
  EXPECT_FALSE(locked);
  EXPECT_FALSE(guard_locked);
  // The failed guard did not unlock what it never held: the mutex is free.
  EXPECT_TRUE(mutex.Lock());
  EXPECT_TRUE(mutex.Unlock());
}

TEST(SingletonLockFailure, UncreatedLockBuildsNothingEver) {
  using probe = probe_t<3>;
  using single = kavri_singleton_t<probe>;
  probe *got = nullptr;
  {
    // The template's lock is made on first use, here.
    lock_failure_t failure(lock_failure_t::kNoCreate);
    got = single::GetInstance("dir/");
  }
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(probe::constructed, 0);
  // The mutex never came to be: it stays refused after the fault is gone.
  EXPECT_EQ(single::GetInstance("dir/"), nullptr);
  EXPECT_EQ(probe::constructed, 0);
  EXPECT_FALSE(single::Exists());
  single::Release();
  EXPECT_EQ(probe::destroyed, 0);
}

TEST(SingletonLockFailure, FailedLockBuildsNothingThisTime) {
  using probe = probe_t<4>;
  using single = kavri_singleton_t<probe>;
  probe *got = nullptr;
  bool exists = true;
  {
    lock_failure_t failure(lock_failure_t::kLocks);
    got = single::GetInstance("dir/");
    exists = single::Exists();  // falls back to the atomic read
  }
  EXPECT_EQ(got, nullptr);
  EXPECT_FALSE(exists);
  EXPECT_EQ(probe::constructed, 0);
  // Once locks work again, the instance is built.
  ASSERT_NE(single::GetInstance("dir/"), nullptr);
  EXPECT_EQ(probe::constructed, 1);
  single::Release();
}

TEST(SingletonLockFailure, ReleaseLeavesInstanceWhenLockFails) {
  using probe = probe_t<5>;
  using single = kavri_singleton_t<probe>;
  probe *const instance = single::GetInstance("dir/");
  ASSERT_NE(instance, nullptr);
  bool exists = false;
  probe *again = nullptr;
  {
    lock_failure_t failure(lock_failure_t::kLocks);
    single::Release();
    exists = single::Exists();
    again = single::GetInstance("other/");  // no lock needed for an existing one
  }
  EXPECT_TRUE(exists);
  EXPECT_EQ(again, instance);
  EXPECT_EQ(probe::destroyed, 0);
  EXPECT_EQ(probe::constructed, 1);
  single::Release();
  EXPECT_EQ(probe::destroyed, 1);
  EXPECT_FALSE(single::Exists());
}

// ---------------------------------------------------------------------------
// kavri_cwseg_init with failing locks
// ---------------------------------------------------------------------------

TEST(InitLockFailure, InitLockThatCannotBeCreatedMakesEveryInitFail) {
  RunInChild(
      [] {
        ResetLoadCounter();
        kavri_cwseg_handle_t *handle = nullptr;
        int first = 0;
        {
          // The init lock is made by the first kavri_cwseg_init.
          lock_failure_t failure(lock_failure_t::kNoCreate);
          first = kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle);
        }
        EXPECT_EQ(first, -1);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), -1);
        EXPECT_EQ(handle, nullptr);
        EXPECT_FALSE(manager_singleton::Exists());
        EXPECT_FALSE(friso_singleton::Exists());
        EXPECT_EQ(LoadCalls(), 0);
      },
      /*quiet_stderr=*/true);
}

TEST(InitLockFailure, InitLockThatCannotBeTakenFailsThatInit) {
  RunInChild([] {
    ResetLoadCounter();
    kavri_cwseg_handle_t *handle = nullptr;
    int first = 0;
    {
      lock_failure_t failure(lock_failure_t::kLocks);
      first = kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle);
    }
    EXPECT_EQ(first, -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(manager_singleton::Exists());
    EXPECT_EQ(LoadCalls(), 0);
    // Nothing was left half-done: the next init builds the engine.
    ASSERT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), 0);
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
  });
}

// With the init lock held, the manager's lock fails: GetInstance gives NULL
// and init reports it as out of memory (line 90: building a new manager).
TEST(InitLockFailure, ManagerLockFailureWhileBuildingIsReportedAsOutOfMemory) {
  const child_outcome_t outcome = RunChild([] {
    ResetLoadCounter();
    kavri_cwseg_handle_t *handle = nullptr;
    // The init lock passes; the manager's Exists and GetInstance locks fail;
    // later locks (those of the exit that follows) pass again.
    lock_failure_t failure(lock_failure_t::kLocks, /*passing=*/1, /*failing=*/2);
    kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle);
    failure.End();
    std::printf("child: kavri_cwseg_init returned\n");
    _exit(0);
  });
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.code, 1) << outcome.Describe();
  EXPECT_EQ(outcome.err, "out of memory in <kavri-cwseg\\kavri_cwseg:kavri_cwseg_init:90>\n");
}

// Out of memory while the engine is built (friso_new gives NULL, line 90): the report is the only output and exit status 1 the end.
// The exit runs while init holds its lock and the singletons' locks, so
// those locks must outlive the destructors of statics: a locked mutex that
// is destroyed shows on standard error (see __wrap_pthread_mutex_destroy).
TEST(InitLockFailure, OutOfMemoryWhileBuildingLeavesHeldLocksAlone) {
  const child_outcome_t outcome = RunChild([] {
    ResetLoadCounter();
    kavri_cwseg_handle_t *handle = nullptr;
    FailFrisoNew(true);
    kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle);
    FailFrisoNew(false);
    std::printf("child: kavri_cwseg_init returned\n");
    _exit(0);
  });
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.code, 1) << outcome.Describe();
  EXPECT_EQ(outcome.err,
            "out of memory in <kavri-cwseg\\kavri_cwseg_algimpl:"
            "kavri_friso_init_t::kavri_friso_init_t:90>\n");
}

// Once the engine is ready, init needs only its own lock: a failing
// singleton lock makes Exists fall back to the atomic read and GetInstance
// return the existing manager without locking.
TEST(InitLockFailure, ReadyEngineNeedsOnlyTheInitLock) {
  RunInChild([] {
    ResetLoadCounter();
    kavri_cwseg_handle_t *a = nullptr;
    ASSERT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &a), 0);
    kavri_cwseg_handle_t *b = nullptr;
    kavri_cwseg_handle_t *c = nullptr;
    int with_init_lock = -2, without_any_lock = -2;
    {
      lock_failure_t failure(lock_failure_t::kLocks, /*passing=*/1);
      with_init_lock = kavri_cwseg_init(ConfDir().c_str(), nullptr, &b);
      without_any_lock = kavri_cwseg_init(ConfDir().c_str(), nullptr, &c);
    }
    EXPECT_EQ(with_init_lock, 0);
    EXPECT_EQ(without_any_lock, -1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(View(b)->mgr, View(a)->mgr);
    EXPECT_EQ(c, nullptr);
    EXPECT_TRUE(manager_singleton::Exists());
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_EQ(kavri_cwseg_destroy(&a), 0);
    EXPECT_EQ(kavri_cwseg_destroy(&b), 0);
  });
}

}  // namespace
