// The one part of a conversion that differs by platform: turning one chunk of
// input into output.  kavri_cscvt.cpp does everything around it (arguments,
// worst-case sizing, allocation, chunking, termination, shrinking); the build
// links exactly one backend:
//   kavri_cscvt_icu.cpp    ICU's string converters (Linux);
//   kavri_cscvt_win32.cpp  MultiByteToWideChar / WideCharToMultiByte (Windows).
// Both give the same results for every input, in both modes.
#ifndef KAVRI_CSCVT_BACKEND_H
#define KAVRI_CSCVT_BACKEND_H

#include <cstddef>
#include <cstdint>
#include <limits>

namespace kavri_cscvt {

// Both platforms' converters take int lengths and capacities, and a chunk's
// worst-case output is three bytes a unit: no chunk holds more units than this.
constexpr std::size_t kBackendMaxUnits = std::numeric_limits<int32_t>::max() / 3;

// What ill-formed input does: fail the call, or become U+FFFD.  A lone
// surrogate is replaced as one; ill-formed UTF-8 by maximal subparts, one
// U+FFFD each (see kavri_cscvt_scan.h).
enum class OnIllFormed { kFail, kReplace };

// Converts the n UTF-16 units at src, 1 <= n <= kBackendMaxUnits, into dest,
// which has room for 3 * n bytes, and stores the number of bytes written.
// A chunk ends where the input does or before a unit that no pair spans, so a
// high surrogate at its end is lone.  Writes no terminator.  Returns false on
// ill-formed input under kFail, or if the platform's converter fails.
bool utf16_to_utf8(const uint16_t *src, std::size_t n, char *dest, OnIllFormed on_ill_formed,
                   std::size_t *written) noexcept;

// Converts the n UTF-8 bytes at src, 1 <= n <= kBackendMaxUnits, into dest,
// which has room for n units, and stores the number of units written.  A
// chunk ends where the input does or where neither a character nor a maximal
// ill-formed subpart spans the cut.  Otherwise as utf16_to_utf8.
bool utf8_to_utf16(const char *src, std::size_t n, uint16_t *dest, OnIllFormed on_ill_formed,
                   std::size_t *written) noexcept;

}  // namespace kavri_cscvt

#endif  // KAVRI_CSCVT_BACKEND_H
