// The UTF-8 and UTF-16 scanners behind replacement by maximal subparts.

#include "kavri_cscvt_scan.h"

#include <cstring>

namespace kavri_cscvt {
namespace {

// What a lead byte allows, after Table 3-7: the length of the sequence it
// starts and the range of the second byte.  Later bytes are always 80..BF.
// A length of 0 marks a byte that starts no sequence (a trailing byte, the
// overlong leads C0 and C1, and F5..FF).
struct LeadRule {
  unsigned char length;
  unsigned char second_min;
  unsigned char second_max;
};

constexpr LeadRule lead_rule(unsigned char lead) noexcept {
  if (lead < 0x80) return {1, 0, 0};
  if (lead < 0xC2) return {0, 0, 0};
  if (lead < 0xE0) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // no overlongs
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (lead < 0xF0) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};  // no overlongs
  if (lead < 0xF4) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

constexpr bool is_trailing(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The piece at the start of src[0, n), n >= 1: either one whole well-formed
// sequence or one maximal ill-formed subpart.
struct Piece {
  std::size_t length;
  bool well_formed;
};

Piece next_piece(const unsigned char *src, std::size_t n) noexcept {
  const LeadRule rule = lead_rule(src[0]);
  if (rule.length == 0) return {1, false};
  std::size_t matched = 1;
  if (rule.length > 1 && n > 1 && src[1] >= rule.second_min && src[1] <= rule.second_max) {
    matched = 2;
    while (matched < rule.length && matched < n && is_trailing(src[matched])) ++matched;
  }
  return {matched, matched == rule.length};
}

// Eight bytes at a time while none has its top bit set: text is mostly ASCII
// or mostly not, and the ASCII stretches are long.
std::size_t ascii_prefix(const unsigned char *src, std::size_t n) noexcept {
  constexpr uint64_t kTopBits = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, src + i, sizeof word);
    if ((word & kTopBits) != 0) break;
  }
  while (i < n && src[i] < 0x80) ++i;
  return i;
}

constexpr bool is_high_surrogate(uint16_t unit) noexcept { return (unit & 0xFC00) == 0xD800; }
constexpr bool is_low_surrogate(uint16_t unit) noexcept { return (unit & 0xFC00) == 0xDC00; }

}  // namespace

std::size_t utf8_well_formed_prefix(const unsigned char *src, std::size_t n) noexcept {
  std::size_t i = 0;
  while (i < n) {
    if (src[i] < 0x80) {
      i += ascii_prefix(src + i, n - i);
      continue;
    }
    const Piece piece = next_piece(src + i, n - i);
    if (!piece.well_formed) break;
    i += piece.length;
  }
  return i;
}

std::size_t utf8_maximal_subpart(const unsigned char *src, std::size_t n) noexcept {
  return next_piece(src, n).length;
}

std::size_t utf16_well_formed_prefix(const uint16_t *src, std::size_t n) noexcept {
  std::size_t i = 0;
  while (i < n) {
    const uint16_t unit = src[i];
    if ((unit & 0xF800) != 0xD800) {
      ++i;
    } else if (is_high_surrogate(unit) && i + 1 < n && is_low_surrogate(src[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

}  // namespace kavri_cscvt
