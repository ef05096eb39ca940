// kavri_mutex_t on a pthread mutex.
#include <pthread.h>

#include <new>

#include "kavri_mutex.h"

namespace {
// Builds the pthread mutex inside native_, so its size and alignment are checked here, at compile
// time.
static_assert(sizeof(pthread_mutex_t) <= kavri_mutex_t::kNativeSize &&
                  alignof(pthread_mutex_t) <= alignof(std::max_align_t),
              "pthread_mutex_t does not fit kavri_mutex_t's room");

pthread_mutex_t *Native(unsigned char *room) {
  return std::launder(reinterpret_cast<pthread_mutex_t *>(room));
}
}  // namespace

kavri_mutex_t::kavri_mutex_t() noexcept {
  pthread_mutex_t *mutex = ::new (native_) pthread_mutex_t;
  // created_ gates every later call: after a failed init, Lock and Unlock return false and the
  // destructor has nothing to destroy.
  created_ = pthread_mutex_init(mutex, nullptr) == 0;
}

kavri_mutex_t::~kavri_mutex_t() {
  if (created_) pthread_mutex_destroy(Native(native_));
}

bool kavri_mutex_t::Lock() noexcept { return created_ && pthread_mutex_lock(Native(native_)) == 0; }

bool kavri_mutex_t::Unlock() noexcept {
  return created_ && pthread_mutex_unlock(Native(native_)) == 0;
}
