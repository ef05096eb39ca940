// Where well-formed text ends and how much one U+FFFD replaces: what a
// converter backend needs when the platform's own replacement does not follow
// the Unicode standard's "U+FFFD substitution of maximal subparts".
//
// Pure logic, the same on every platform.  Well-formed UTF-8 is exactly the
// byte sequences of the standard's Table 3-7 (chapter 3): no overlongs, no
// encoded surrogates, nothing above U+10FFFF.
#ifndef KAVRI_CSCVT_SCAN_H
#define KAVRI_CSCVT_SCAN_H

#include <cstddef>
#include <cstdint>

namespace kavri_cscvt {

// The length in bytes of the longest prefix of src[0, n) that consists of
// whole well-formed UTF-8 sequences; n when all of it is well-formed.
// src may be NULL only when n is 0.
std::size_t utf8_well_formed_prefix(const unsigned char *src, std::size_t n) noexcept;

// The length of the maximal ill-formed subpart at the start of src[0, n),
// which must be at least one byte and must not start with a well-formed
// sequence: the longest start of a well-formed sequence that the input holds
// there (2 or 3 bytes), or else the first byte alone.  One U+FFFD replaces it.
std::size_t utf8_maximal_subpart(const unsigned char *src, std::size_t n) noexcept;

// The length in units of the longest prefix of src[0, n) that holds no lone
// surrogate: every high surrogate in it is followed by a low one.
std::size_t utf16_well_formed_prefix(const uint16_t *src, std::size_t n) noexcept;

}  // namespace kavri_cscvt

#endif  // KAVRI_CSCVT_SCAN_H
