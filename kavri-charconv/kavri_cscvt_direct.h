// Conversion of well-formed text without the platform's converter.  The
// segmenter converts many small pieces (a line in, then every word out), and
// for those the backend's call costs more than the conversion itself.  Well-
// formed text has exactly one conversion, so this gives what every backend
// gives for it; the first ill-formed piece sends the whole input to the
// backend, which alone decides what strict and replacing contexts do.
//
// Pure logic, the same on every platform.
#ifndef KAVRI_CSCVT_DIRECT_H
#define KAVRI_CSCVT_DIRECT_H

#include <cstddef>
#include <cstdint>

namespace kavri_cscvt {

// Converts the n UTF-8 bytes at src, when all of them are whole well-formed
// sequences (Table 3-7 of the Unicode standard), into dest, which has room
// for n units, and stores the number of units written.  Returns false at the
// first byte that is not, leaving dest's contents unspecified.  src may be
// NULL only when n is 0.
bool utf8_to_utf16_direct(const unsigned char *src, std::size_t n, uint16_t *dest,
                          std::size_t *written) noexcept;

// Converts the n UTF-16 units at src, when they hold no lone surrogate, into
// dest, which has room for 3 * n bytes, and stores the number of bytes
// written.  Returns false at the first lone surrogate, leaving dest's
// contents unspecified.  src may be NULL only when n is 0.
bool utf16_to_utf8_direct(const uint16_t *src, std::size_t n, unsigned char *dest,
                          std::size_t *written) noexcept;

}  // namespace kavri_cscvt

#endif  // KAVRI_CSCVT_DIRECT_H
