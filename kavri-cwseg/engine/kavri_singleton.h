// The process-wide object template of the engine: the manager and the friso
// set-up of the first load each exist once per process.  Internal to the
// library.
#ifndef KAVRI_SINGLETON_H
#define KAVRI_SINGLETON_H

#include <atomic>
#include <new>

#include "kavri_mutex.h"

// ---------------------------------------------------------------------------
// Process-wide object template
// ---------------------------------------------------------------------------

// Keeps the one T of the process.  Creation and release are serialised on
// T's own lock; the instance pointer is also read without the lock (acquire)
// and written only under it (release).  T is built by T(const char *ini_dir).
template <class T>
class kavri_singleton_t {
 public:
  virtual ~kavri_singleton_t() = default;

  // The instance, created with ini_dir when there is none; ini_dir plays no
  // part otherwise.  NULL when T cannot be allocated, or when the lock cannot
  // be taken; the caller reports that as out of memory.
  static T *GetInstance(const char *ini_dir) {
    if (T *existing = instance_.load(std::memory_order_acquire)) return existing;
    kavri_mutex_guard_t guard(Lock());
    if (!guard.Locked()) return nullptr;
    T *current = instance_.load(std::memory_order_relaxed);
    if (current == nullptr) {
      current = new (std::nothrow) T(ini_dir);  // owned through instance_
      instance_.store(current, std::memory_order_release);
    }
    return current;
  }

  // Destroys the instance, if any.  When the lock cannot be taken the
  // instance is left in place rather than destroyed unprotected.
  static void Release() {
    if (instance_.load(std::memory_order_acquire) == nullptr) return;
    kavri_mutex_guard_t guard(Lock());
    if (!guard.Locked()) return;
    if (T *current = instance_.load(std::memory_order_relaxed)) {
      delete current;
      instance_.store(nullptr, std::memory_order_release);
    }
  }

  // Whether the instance exists.  Without the lock this falls back to the
  // atomic read, which is exact for every caller that holds no lock.
  static bool Exists() {
    kavri_mutex_guard_t guard(Lock());
    return instance_.load(guard.Locked() ? std::memory_order_relaxed : std::memory_order_acquire) !=
           nullptr;
  }

 protected:
  kavri_singleton_t() = default;

 private:
  // Never destroyed, so that it lives as long as the process: an
  // out-of-memory exit runs the destructors of statics while it is held.
  static kavri_mutex_t &Lock() {
    alignas(kavri_mutex_t) static unsigned char storage[sizeof(kavri_mutex_t)];
    static kavri_mutex_t *const lock = ::new (storage) kavri_mutex_t;
    return *lock;
  }
  static inline std::atomic<T *> instance_{nullptr};
};

#endif  // KAVRI_SINGLETON_H
