// Pins that keep an engine alive while a call segments with it, without a
// lock and without a counter that threads share.  Internal to the library.
//
// A call pins the engine that a published pointer names: it writes that
// engine into a slot of its own (hazard-pointer style) and reads the
// pointer again; once both agree, whoever swaps the pointer afterwards sees
// the pin and waits for it before freeing the engine.  Each thread keeps to
// the slot it used last, so in steady state a slot's line stays in its
// thread's cache: a call costs one compare-and-swap on that line and one
// plain store, and no line moves between cores.
//
// Slots live as long as the process: a first block of them, and more when
// more calls than that run at once.  A thread that ends leaves nothing behind.
#ifndef KAVRI_ENGINE_PINS_H
#define KAVRI_ENGINE_PINS_H

#include <atomic>
#include <cstddef>

// One slot: the engine that one call in flight has pinned, or NULL when free.
struct alignas(64) kavri_engine_pin_slot_t {
  std::atomic<const void *> pinned{nullptr};
};

class kavri_engine_pins_t {
 public:
  // Pins the engine that `current` names and returns it, with the slot to
  // hand back to Unpin.  `current` is never NULL while calls run.
  static const void *Pin(const std::atomic<const void *> &current,
                         kavri_engine_pin_slot_t *&slot) noexcept;
  // Ends the pin: the call no longer reads its engine.
  static void Unpin(kavri_engine_pin_slot_t *slot) noexcept {
    slot->pinned.store(nullptr, std::memory_order_release);
  }
  // Waits until no call holds a pin on `engine`, which `current` must no
  // longer name (it was swapped out with a sequentially consistent write).
  // Calls that pinned it keep running; new calls pin the new engine.
  static void WaitUntilUnpinned(const void *engine) noexcept;
};

// A pin for the length of one scope.
template <class Engine>
class kavri_engine_pin_t {
 public:
  explicit kavri_engine_pin_t(const std::atomic<const void *> &current) noexcept
      : engine_(static_cast<const Engine *>(kavri_engine_pins_t::Pin(current, slot_))) {}
  ~kavri_engine_pin_t() { kavri_engine_pins_t::Unpin(slot_); }
  kavri_engine_pin_t(const kavri_engine_pin_t &) = delete;
  kavri_engine_pin_t &operator=(const kavri_engine_pin_t &) = delete;

  const Engine *operator->() const noexcept { return engine_; }
  const Engine &operator*() const noexcept { return *engine_; }

 private:
  kavri_engine_pin_slot_t *slot_ = nullptr;
  const Engine *engine_;
};

#endif  // KAVRI_ENGINE_PINS_H
