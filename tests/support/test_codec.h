// A UTF-8 / UTF-16 codec of the tests' own, so that expectations never pass
// through the converter under test.
#ifndef KAVRI_TEST_CODEC_H
#define KAVRI_TEST_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavri_test {

// Converts text between UTF-8 bytes and UTF-16 units by way of code points. Utf16Of checks only
// lengths and continuation bytes, so an overlong form or an encoded surrogate gets through it.
// Utf8Of writes the shortest form through AppendUtf8 and replaces lone surrogates, so a trip
// through both gives back the same bytes only for well-formed input. AppendUtf8 checks no range
// itself.
inline void AppendUtf8(uint32_t cp, std::string &out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 of well-formed UTF-8; a byte that starts no well-formed sequence
// becomes U+FFFD (the tests feed only well-formed text here).
inline std::vector<uint16_t> Utf16Of(const std::string &utf8) {
  std::vector<uint16_t> out;
  const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const unsigned char lead = p[i];
    const size_t len = lead < 0x80    ? 1
                       : lead >= 0xF8 ? 0
                       : lead >= 0xF0 ? 4
                       : lead >= 0xE0 ? 3
                       : lead >= 0xC0 ? 2
                                      : 0;
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips one byte, not len, so what follows a bad lead is still decoded: E4 41 gives U+FFFD,
      // then 'A'.
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits, 0x0F for three bytes; ASCII goes round it, as 0x3F
    // would turn 'A' into 1.
    uint32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose top bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
      out.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(cp));
    }
    i += len;
  }
  return out;
}

// UTF-8 of UTF-16; a lone surrogate becomes U+FFFD.
inline std::string Utf8Of(const uint16_t *units, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = units[i];
    const bool high = cp >= 0xD800 && cp < 0xDC00;
    if (high && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // The ++i consumes the low half, so the loop does not meet it again as a lone one.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, out);
  }
  return out;
}

inline std::string Utf8Of(const std::vector<uint16_t> &units) {
  return Utf8Of(units.data(), units.size());
}

}  // namespace kavri_test

#endif  // KAVRI_TEST_CODEC_H
