// Direct conversion of well-formed text (kavri_cscvt_direct.h).

#include "kavri_cscvt_direct.h"

#include <cstring>

namespace kavri_cscvt {
namespace {

constexpr bool is_trailing(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }
constexpr uint32_t payload(unsigned char byte) noexcept { return byte & 0x3Fu; }

// Eight ASCII bytes at src, widened into dest; false when one is not ASCII.
bool widen_ascii_block(const unsigned char *src, uint16_t *dest) noexcept {
  // Copying through memcpy permits a src of any alignment. All eight bytes are read, so the caller
  // must have checked that they lie within the input.
  uint64_t block;
  std::memcpy(&block, src, sizeof block);
  // The mask is the same in every byte, so the host's byte order does not matter. A refused block
  // leaves dest untouched.
  if ((block & 0x8080808080808080ull) != 0) return false;
  for (std::size_t k = 0; k < 8; ++k) dest[k] = src[k];
  return true;
}

// Four ASCII units at src, narrowed into dest; false when one is not ASCII.
bool narrow_ascii_block(const uint16_t *src, unsigned char *dest) noexcept {
  uint64_t block;
  std::memcpy(&block, src, sizeof block);
  // A unit passes only below 0x80: 0x00E9 fails on bit 7, 0x0141 on its upper byte.
  if ((block & 0xFF80FF80FF80FF80ull) != 0) return false;
  for (std::size_t k = 0; k < 4; ++k) dest[k] = static_cast<unsigned char>(src[k]);
  return true;
}

}  // namespace

// No step writes more units than it consumes bytes, so out never passes in and n units of room
// suffice. *written is set only on success.
bool utf8_to_utf16_direct(const unsigned char *src, std::size_t n, uint16_t *dest,
                          std::size_t *written) noexcept {
  std::size_t in = 0;
  std::size_t out = 0;
  // The branches in the order of their frequency in Chinese text.
  while (in < n) {
    const unsigned char lead = src[in];
    const std::size_t left = n - in;
    if (lead < 0x80) {
      // When the block is refused, one byte is converted and the next ASCII byte tries a block
      // again, so a short run before a Chinese character goes singly.
      if (left >= 8 && widen_ascii_block(src + in, dest + out)) {
        in += 8;
        out += 8;
      } else {
        dest[out++] = lead;
        in += 1;
      }
    } else if (lead >= 0xE0 && lead < 0xF0) {
      // The length test comes first, which keeps the reads of the later bytes inside src.
      if (left < 3 || !is_trailing(src[in + 1]) || !is_trailing(src[in + 2])) return false;
      // E4 B8 AD gives 0x4000 | 0xE00 | 0x2D = 0x4E2D.
      const uint32_t c =
          ((lead & 0x0Fu) << 12) | (payload(src[in + 1]) << 6) | payload(src[in + 2]);
      // Overlongs, and the encodings of surrogates.
      if (c < 0x800 || (c & 0xF800u) == 0xD800u) return false;
      dest[out++] = static_cast<uint16_t>(c);
      in += 3;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      if (left < 2 || !is_trailing(src[in + 1])) return false;
      // Leads start at C2, so the value is at least 0x80 and needs no overlong check.
      dest[out++] = static_cast<uint16_t>(((lead & 0x1Fu) << 6) | payload(src[in + 1]));
      in += 2;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      if (left < 4 || !is_trailing(src[in + 1]) || !is_trailing(src[in + 2]) ||
          !is_trailing(src[in + 3])) {
        return false;
      }
      const uint32_t c = ((lead & 0x07u) << 18) | (payload(src[in + 1]) << 12) |
                         (payload(src[in + 2]) << 6) | payload(src[in + 3]);
      // F0 80 80 80 decodes to 0 and F4 90 80 80 to 0x110000; both are refused here.
      if (c < 0x10000 || c > 0x10FFFF) return false;
      // For U+1F600, 0xF600 >> 10 is 0x3D, giving D83D, and the low ten bits, 0x200, give DE00.
      dest[out++] = static_cast<uint16_t>(0xD800u + ((c - 0x10000) >> 10));
      dest[out++] = static_cast<uint16_t>(0xDC00u + (c & 0x3FFu));
      in += 4;
    } else {  // a trailing byte, an overlong lead, or a byte that leads nothing
      return false;
    }
  }
  *written = out;
  return true;
}

bool utf16_to_utf8_direct(const uint16_t *src, std::size_t n, unsigned char *dest,
                          std::size_t *written) noexcept {
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < n) {
    const uint32_t unit = src[in];
    if (unit < 0x80) {
      if (n - in >= 4 && narrow_ascii_block(src + in, dest + out)) {
        in += 4;
        out += 4;
      } else {
        dest[out++] = static_cast<unsigned char>(unit);
        in += 1;
      }
    } else if (unit >= 0x800 && (unit & 0xF800u) != 0xD800u) {
      dest[out++] = static_cast<unsigned char>(0xE0u | (unit >> 12));
      dest[out++] = static_cast<unsigned char>(0x80u | ((unit >> 6) & 0x3Fu));
      dest[out++] = static_cast<unsigned char>(0x80u | (unit & 0x3Fu));
      in += 1;
    } else if (unit < 0x800) {
      dest[out++] = static_cast<unsigned char>(0xC0u | (unit >> 6));
      dest[out++] = static_cast<unsigned char>(0x80u | (unit & 0x3Fu));
      in += 1;
    } else {
      // A high surrogate followed by a low one; anything else is lone.
      if (unit >= 0xDC00u || in + 1 >= n || (src[in + 1] & 0xFC00u) != 0xDC00u) return false;
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80: four bytes for
      // two units, within the three per unit that dest allows.
      const uint32_t c = 0x10000u + ((unit - 0xD800u) << 10) + (src[in + 1] - 0xDC00u);
      dest[out++] = static_cast<unsigned char>(0xF0u | (c >> 18));
      dest[out++] = static_cast<unsigned char>(0x80u | ((c >> 12) & 0x3Fu));
      dest[out++] = static_cast<unsigned char>(0x80u | ((c >> 6) & 0x3Fu));
      dest[out++] = static_cast<unsigned char>(0x80u | (c & 0x3Fu));
      in += 2;
    }
  }
  *written = out;
  return true;
}

}  // namespace kavri_cscvt
