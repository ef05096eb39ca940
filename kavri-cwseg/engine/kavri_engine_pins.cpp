// The pin slots: a static first block, further blocks chained to it, and
// each thread's hint of the slot it used last.
#include "engine/kavri_engine_pins.h"

#include <chrono>
#include <new>
#include <thread>

namespace {

constexpr size_t kBlockSlots = 64;

struct pin_block_t {
  kavri_engine_pin_slot_t slots[kBlockSlots];
  std::atomic<pin_block_t *> next{nullptr};
};

// Constant-initialised, so that it is there before any call and is never
// destroyed; the blocks chained to it live as long as the process too.
pin_block_t g_first_block;

// The slot that this thread used last; only a hint, since another call may
// hold it.  Plain data, so a thread that ends needs no clean-up.
thread_local kavri_engine_pin_slot_t *t_last_slot = nullptr;

bool TryClaim(kavri_engine_pin_slot_t &slot, const void *engine) noexcept {
  if (slot.pinned.load(std::memory_order_relaxed) != nullptr) return false;
  const void *expected = nullptr;
  return slot.pinned.compare_exchange_strong(expected, engine, std::memory_order_seq_cst,
                                             std::memory_order_relaxed);
}

// Chains one more block at the end; when the heap has none to give, the
// caller only looks again, since some call will end.
void Grow() noexcept {
  pin_block_t *fresh = new (std::nothrow) pin_block_t;
  if (fresh == nullptr) {
    std::this_thread::yield();
    return;
  }
  pin_block_t *block = &g_first_block;
  for (;;) {
    pin_block_t *expected = nullptr;
    if (block->next.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return;
    block = expected;
  }
}

kavri_engine_pin_slot_t &Claim(const void *engine) noexcept {
  if (t_last_slot != nullptr && TryClaim(*t_last_slot, engine)) return *t_last_slot;
  for (;;) {
    for (pin_block_t *block = &g_first_block; block != nullptr;
         block = block->next.load(std::memory_order_acquire)) {
      for (kavri_engine_pin_slot_t &slot : block->slots) {
        if (TryClaim(slot, engine)) return slot;
      }
    }
    Grow();
  }
}

bool AnyPins(const void *engine) noexcept {
  for (const pin_block_t *block = &g_first_block; block != nullptr;
       block = block->next.load(std::memory_order_acquire)) {
    for (const kavri_engine_pin_slot_t &slot : block->slots) {
      if (slot.pinned.load(std::memory_order_seq_cst) == engine) return true;
    }
  }
  return false;
}

}  // namespace

const void *kavri_engine_pins_t::Pin(const std::atomic<const void *> &current,
                                     kavri_engine_pin_slot_t *&slot) noexcept {
  const void *engine = current.load(std::memory_order_seq_cst);
  kavri_engine_pin_slot_t &mine = Claim(engine);
  // The pin counts only if the engine is still the current one once the
  // pin is visible; otherwise the swap may have missed it.
  for (const void *now = current.load(std::memory_order_seq_cst); now != engine;
       now = current.load(std::memory_order_seq_cst)) {
    engine = now;
    mine.pinned.store(engine, std::memory_order_seq_cst);
  }
  t_last_slot = &mine;
  slot = &mine;
  return engine;
}

void kavri_engine_pins_t::WaitUntilUnpinned(const void *engine) noexcept {
  for (int round = 0; AnyPins(engine); ++round) {
    if (round < 64) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}
