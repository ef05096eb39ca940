// The progress line on standard error: bytes done, out of the total when
// every input's size is known, the rate and the time left; redrawn at most
// a few times a second, and taken off before any message and at the end.
#ifndef CWSEG_PROGRESS_H
#define CWSEG_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace cwseg {

class progress_t {
 public:
  // Draws on `stream` when `enabled`: at once when `immediate`, else once
  // the run has taken a second, so that short runs show nothing.
  progress_t(std::FILE *stream, bool enabled, bool immediate, std::optional<uint64_t> total);

  void Advance(uint64_t bytes);  // and redraws when it is time
  void Tick();                   // redraws when it is time
  void Clear();                  // takes the line off until the next redraw
  void Finish();                 // takes it off for good

 private:
  using clock_t = std::chrono::steady_clock;

  std::string Line(double seconds) const;

  std::FILE *const stream_;
  bool enabled_;
  const std::optional<uint64_t> total_;
  const clock_t::time_point start_;
  clock_t::time_point next_draw_;
  uint64_t done_ = 0;
  size_t shown_ = 0;  // characters of the line on the screen now
};

}  // namespace cwseg

#endif  // CWSEG_PROGRESS_H
