// What the preparation of UCS-2 text learns before it joins lines: where the
// host's text ends (at its first 0 unit) and which of its surrogates are
// lone.  Joining drops blanks and line breaks, so it could bring a lone high
// and a lone low surrogate together into a pair that the text never held
// (D800 0020 DC00 would become U+10000); lone surrogates are therefore found
// in the text as the host gave it, before any joining.
#ifndef KAVRI_CWSEG_UCS2_SCAN_H
#define KAVRI_CWSEG_UCS2_SCAN_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct kavri_cwseg_ucs2_extent_t {
  size_t length;         // units before the first 0 unit, or all of them
  bool holds_surrogate;  // some unit of those is a surrogate, lone or paired
};

class kavri_cwseg_ucs2_scan_t {
 public:
  // The extent of text[0, n).  `swapped`: the units are in the other byte
  // order (0 is 0 either way).  Nothing after the first 0 unit is read.
  static kavri_cwseg_ucs2_extent_t Extent(const uint16_t *text, size_t n, bool swapped) noexcept {
    const size_t length = static_cast<size_t>(std::find(text, text + n, uint16_t{0}) - text);
    const uint16_t mask = swapped ? uint16_t{0x00F8} : uint16_t{0xF800};
    const uint16_t surrogate = swapped ? uint16_t{0x00D8} : uint16_t{0xD800};
    return {length, HoldsSurrogate(text, length, mask, surrogate)};
  }

  // The position of the first lone surrogate of text[0, n), in machine
  // order, or n when every surrogate is in a pair (high, then low).
  static size_t FirstLone(const uint16_t *text, size_t n) noexcept {
    for (size_t i = 0; i < n; ++i) {
      if (IsPairAt(text, n, i)) {
        ++i;
      } else if (IsSurrogate(text[i])) {
        return i;
      }
    }
    return n;
  }

  // Puts `replacement` in the place of every lone surrogate of text[0, n),
  // in machine order; pairs stay.
  static void ReplaceLone(uint16_t *text, size_t n, uint16_t replacement) noexcept {
    for (size_t i = 0; i < n; ++i) {
      if (IsPairAt(text, n, i)) {
        ++i;
      } else if (IsSurrogate(text[i])) {
        text[i] = replacement;
      }
    }
  }

 private:
  // Whether some unit of text[0, n) is a surrogate: one whose bits under
  // `mask` are `surrogate`.  Steps of a fixed 32 units without an early exit
  // inside, which compilers turn into vector compares: usual text holds no
  // surrogate, and this pass then costs little beside the joining.
  static bool HoldsSurrogate(const uint16_t *text, size_t n, uint16_t mask,
                             uint16_t surrogate) noexcept {
    constexpr size_t kStep = 32;
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
      unsigned found = 0;
      for (size_t k = 0; k < kStep; ++k) found |= (text[i + k] & mask) == surrogate;
      if (found != 0) return true;
    }
    for (; i < n; ++i) {
      if ((text[i] & mask) == surrogate) return true;
    }
    return false;
  }

  static constexpr bool IsSurrogate(uint16_t unit) noexcept { return (unit & 0xF800u) == 0xD800u; }
  static constexpr bool IsPairAt(const uint16_t *text, size_t n, size_t i) noexcept {
    return (text[i] & 0xFC00u) == 0xD800u && i + 1 < n && (text[i + 1] & 0xFC00u) == 0xDC00u;
  }
};

#endif  // KAVRI_CWSEG_UCS2_SCAN_H
