// kavri_mutex_t on an unnamed kernel mutex.
#include <windows.h>

#include <new>

#include "kavri_mutex.h"

namespace {
static_assert(sizeof(HANDLE) <= kavri_mutex_t::kNativeSize, "HANDLE does not fit kavri_mutex_t");

HANDLE &Native(unsigned char *room) { return *std::launder(reinterpret_cast<HANDLE *>(room)); }
}  // namespace

kavri_mutex_t::kavri_mutex_t() noexcept {
  HANDLE *handle = ::new (native_) HANDLE(CreateMutexA(nullptr, FALSE, nullptr));
  created_ = *handle != nullptr;
}

kavri_mutex_t::~kavri_mutex_t() {
  if (created_) CloseHandle(Native(native_));
}

bool kavri_mutex_t::Lock() noexcept {
  if (!created_) return false;
  // An abandoned mutex is still owned by the waiter once the wait returns.
  const DWORD result = WaitForSingleObject(Native(native_), INFINITE);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool kavri_mutex_t::Unlock() noexcept { return created_ && ReleaseMutex(Native(native_)) != 0; }
