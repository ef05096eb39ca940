// Lone surrogates of UCS-2 text, found in the text as the host gave it.
// Joining lines drops blanks and line breaks, so it could bring a lone high
// and a lone low surrogate together into a pair that the text never held
// (D800 0020 DC00 would become U+10000); which surrogates are lone is
// therefore decided before joining.
#ifndef KAVRI_CWSEG_SURROGATES_H
#define KAVRI_CWSEG_SURROGATES_H

#include <cstddef>
#include <cstdint>

class kavri_cwseg_surrogates_t {
 public:
  // Whether text[0, n) holds a surrogate, lone or paired.  Usual text holds
  // none, and this pass must cost little beside the joining: it runs in
  // steps of a fixed 64 units without an exit inside, which compilers turn
  // into vector compares.
  static bool Holds(const uint16_t *text, size_t n) noexcept {
    constexpr size_t kStep = 64;
    size_t i = 0;
    for (; i + kStep <= n; i += kStep) {
      unsigned found = 0;
      for (size_t k = 0; k < kStep; ++k) found |= IsSurrogate(text[i + k]);
      if (found != 0) return true;
    }
    for (; i < n; ++i) {
      if (IsSurrogate(text[i])) return true;
    }
    return false;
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
  static constexpr bool IsSurrogate(uint16_t unit) noexcept { return (unit & 0xF800u) == 0xD800u; }
  static constexpr bool IsPairAt(const uint16_t *text, size_t n, size_t i) noexcept {
    return (text[i] & 0xFC00u) == 0xD800u && i + 1 < n && (text[i + 1] & 0xFC00u) == 0xDC00u;
  }
};

#endif  // KAVRI_CWSEG_SURROGATES_H
