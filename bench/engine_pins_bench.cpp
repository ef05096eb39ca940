// What taking the engine costs a segmentation call: one pin and its release
// (engine/kavri_engine_pins.h) in a loop, on 1 and on 4 threads at once, in
// nanoseconds per call on each thread.  Equal figures on 1 and 4 threads
// show that the threads share no cache line; a call that segments one line
// of news text takes some tens of microseconds.
//
//   engine_pins_bench [calls per thread]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/kavri_engine_pins.h"

int main(int argc, char **argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 20000000;
  static const int engine = 0;
  const std::atomic<const void *> current{&engine};
  for (const int threads : {1, 4}) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (long i = 0; i < calls; ++i) {
          kavri_engine_pin_slot_t *slot = nullptr;
          kavri_engine_pins_t::Pin(current, slot);
          kavri_engine_pins_t::Unpin(slot);
        }
      });
    }
    for (std::thread &worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d thread%s: %.1f ns per pin and release on each thread\n", threads,
                threads == 1 ? "" : "s", seconds * 1e9 / static_cast<double>(calls));
  }
  return 0;
}
