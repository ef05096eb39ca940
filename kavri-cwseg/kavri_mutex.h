// One unnamed, process-local operating-system mutex and its scoped guard.
// The build chooses the implementation: kavri_mutex_win32.cpp (a kernel
// mutex: CreateMutexA, WaitForSingleObject, ReleaseMutex, CloseHandle) on
// Windows, kavri_mutex_posix.cpp (a pthread mutex) elsewhere.
#ifndef KAVRI_MUTEX_H
#define KAVRI_MUTEX_H

#include <cstddef>

// A mutex that could not be created refuses every Lock, so nothing guarded
// by it ever runs unprotected.
class kavri_mutex_t {
 public:
  kavri_mutex_t() noexcept;
  ~kavri_mutex_t();
  kavri_mutex_t(const kavri_mutex_t &) = delete;
  kavri_mutex_t &operator=(const kavri_mutex_t &) = delete;

  // Waits without a time limit; false when the wait failed.
  bool Lock() noexcept;
  // False when the mutex could not be released.
  bool Unlock() noexcept;

  // Room for the platform's mutex object; each implementation checks that
  // its own fits.
  static constexpr size_t kNativeSize = 64;

 private:
  alignas(alignof(std::max_align_t)) unsigned char native_[kNativeSize];
  bool created_ = false;
};

// Scoped lock.  Locked() tells whether the lock is held; a guarded step
// checks it and does not run when it is false.
class kavri_mutex_guard_t {
 public:
  explicit kavri_mutex_guard_t(kavri_mutex_t &mutex) noexcept
      : mutex_(mutex), locked_(mutex.Lock()) {}
  ~kavri_mutex_guard_t() {
    if (locked_) mutex_.Unlock();
  }
  kavri_mutex_guard_t(const kavri_mutex_guard_t &) = delete;
  kavri_mutex_guard_t &operator=(const kavri_mutex_guard_t &) = delete;

  bool Locked() const noexcept { return locked_; }

 private:
  kavri_mutex_t &mutex_;
  const bool locked_;
};

#endif  // KAVRI_MUTEX_H
