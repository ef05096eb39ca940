// Drawing the progress line with a carriage return, and blanking it with
// spaces, which work on any terminal (and in a file, with --progress).
#include "progress.h"

#include <algorithm>
#include <cinttypes>

namespace cwseg {
namespace {

constexpr std::chrono::milliseconds kRedrawEvery{250};
constexpr std::chrono::seconds kQuietStart{1};

// Decimal megabytes, so 2340000 bytes give "2.3".
std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and not "0:60"; 3725 gives
// "1:02:05". `seconds` must not be negative, since it is cast to an unsigned type.
std::string Duration(double seconds) {
  const auto whole = static_cast<uint64_t>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, whole / 3600,
                  whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

progress_t::progress_t(std::FILE *stream, bool enabled, bool immediate,
                       std::optional<uint64_t> total)
    : stream_(stream),
      enabled_(enabled),
      total_(total),
      start_(clock_t::now()),
      next_draw_(immediate ? start_ : start_ + kQuietStart) {}

void progress_t::Advance(uint64_t bytes) {
  done_ += bytes;
  Tick();
}

void progress_t::Tick() {
  if (!enabled_) return;
  const clock_t::time_point now = clock_t::now();
  if (now < next_draw_) return;
  // Counted from now, not from the time that was due, so a late call draws once instead of
  // catching up.
  next_draw_ = now + kRedrawEvery;
  const std::string line = Line(std::chrono::duration<double>(now - start_).count());
  // Blanks cover what is left of a longer line drawn before.
  const std::string blanks(shown_ > line.size() ? shown_ - line.size() : 0, ' ');
  std::fprintf(stream_, "\r%s%s", line.c_str(), blanks.c_str());
  std::fflush(stream_);
  // Stays at the widest line since the last Clear: 50 characters, then 45, leave 50 to blank.
  shown_ = std::max(shown_, line.size());
}

void progress_t::Clear() {
  if (shown_ == 0) return;
  std::fprintf(stream_, "\r%s\r", std::string(shown_, ' ').c_str());
  std::fflush(stream_);
  shown_ = 0;
}

// Bytes are still counted afterwards, but Tick no longer draws.
void progress_t::Finish() {
  Clear();
  enabled_ = false;
}

std::string progress_t::Line(double seconds) const {
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
  const std::string speed = ", " + Megabytes(static_cast<uint64_t>(rate)) + " MB/s";
  if (!total_) return "cwseg: " + Megabytes(done_) + " MB" + speed;
  // Inputs may yield more than the announced total; raising it keeps the percentage within 100 and
  // the unsigned subtraction below from wrapping.
  const uint64_t total = std::max(*total_, done_);
  const int percent = total == 0 ? 100 : static_cast<int>(100 * done_ / total);
  std::string line = "cwseg: " + Megabytes(done_) + " of " + Megabytes(total) + " MB (" +
                     std::to_string(percent) + "%)" + speed;
  // Without a rate there is nothing to divide by. With 30 of 120 MB done in 10 s, the remaining 90
  // MB at 3 MB/s give "0:30 left".
  if (rate > 0) line += ", " + Duration(static_cast<double>(total - done_) / rate) + " left";
  return line;
}

}  // namespace cwseg
