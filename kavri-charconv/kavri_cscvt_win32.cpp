// kavri-charconv's backend on the Windows converters, MultiByteToWideChar and
// WideCharToMultiByte for CP_UTF8.
//
// Every call is strict (MB_ERR_INVALID_CHARS, WC_ERR_INVALID_CHARS): the
// platform's strict check rejects exactly the ill-formed input (under Wine it
// agrees with Table 3-7 on every sequence of up to four boundary bytes).  Its
// own replacement, though, is not the one the library promises: it gives
// fewer U+FFFD than there are maximal subparts (E0 80 80, ED A0 80,
// F4 90 80 80) and may swallow the byte after a truncated sequence
// (F1 80 41 gives U+FFFD alone).  So when replacing, a chunk that the strict call
// refuses is cut at the scanner's boundaries (kavri_cscvt_scan.h): the
// well-formed runs go through the platform, and each maximal ill-formed
// subpart or lone surrogate becomes one U+FFFD of our own.  Well-formed text,
// the common case, takes one platform call either way.

#include <windows.h>

#include <cstring>

#include "kavri_cscvt_backend.h"
#include "kavri_cscvt_scan.h"

namespace kavri_cscvt {
namespace {

// The API's units are uint16_t; Windows' wide characters have the same size
// and representation and are read and written inside the system's DLL.
static_assert(sizeof(wchar_t) == sizeof(uint16_t), "a wide character is 16 bits on Windows");

constexpr uint16_t kReplacement = 0xFFFD;
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";
constexpr std::size_t kReplacementUtf8Bytes = sizeof kReplacementUtf8 - 1;

// One strict platform call over src[0, n), n >= 0, into room for the worst
// case.  False when the input is ill-formed (or the call fails otherwise).
bool platform_to_utf16(const char *src, std::size_t n, uint16_t *dest,
                       std::size_t *written) noexcept {
  if (n == 0) {  // the platform refuses an empty input
    *written = 0;
    return true;
  }
  const int got = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, src, static_cast<int>(n),
                                      reinterpret_cast<wchar_t *>(dest), static_cast<int>(n));
  if (got <= 0) return false;
  *written = static_cast<std::size_t>(got);
  return true;
}

bool platform_to_utf8(const uint16_t *src, std::size_t n, char *dest,
                      std::size_t *written) noexcept {
  if (n == 0) {
    *written = 0;
    return true;
  }
  const int got =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, reinterpret_cast<const wchar_t *>(src),
                          static_cast<int>(n), dest, static_cast<int>(3 * n), nullptr, nullptr);
  if (got <= 0) return false;
  *written = static_cast<std::size_t>(got);
  return true;
}

// Replacing conversions of a chunk that holds ill-formed input: well-formed
// runs through the platform, one U+FFFD for each piece between them.
bool replace_to_utf16(const char *src, std::size_t n, uint16_t *dest,
                      std::size_t *written) noexcept {
  const auto *bytes = reinterpret_cast<const unsigned char *>(src);
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < n) {
    const std::size_t run = utf8_well_formed_prefix(bytes + in, n - in);
    std::size_t got = 0;
    if (!platform_to_utf16(src + in, run, dest + out, &got)) return false;
    in += run;
    out += got;
    if (in == n) break;
    in += utf8_maximal_subpart(bytes + in, n - in);
    dest[out++] = kReplacement;
  }
  *written = out;
  return true;
}

bool replace_to_utf8(const uint16_t *src, std::size_t n, char *dest,
                     std::size_t *written) noexcept {
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < n) {
    const std::size_t run = utf16_well_formed_prefix(src + in, n - in);
    std::size_t got = 0;
    if (!platform_to_utf8(src + in, run, dest + out, &got)) return false;
    in += run;
    out += got;
    if (in == n) break;
    ++in;  // a lone surrogate is always one unit
    std::memcpy(dest + out, kReplacementUtf8, kReplacementUtf8Bytes);
    out += kReplacementUtf8Bytes;
  }
  *written = out;
  return true;
}

}  // namespace

bool utf16_to_utf8(const uint16_t *src, std::size_t n, char *dest, OnIllFormed on_ill_formed,
                   std::size_t *written) noexcept {
  if (platform_to_utf8(src, n, dest, written)) return true;
  return on_ill_formed == OnIllFormed::kReplace && replace_to_utf8(src, n, dest, written);
}

bool utf8_to_utf16(const char *src, std::size_t n, uint16_t *dest, OnIllFormed on_ill_formed,
                   std::size_t *written) noexcept {
  if (platform_to_utf16(src, n, dest, written)) return true;
  return on_ill_formed == OnIllFormed::kReplace && replace_to_utf16(src, n, dest, written);
}

}  // namespace kavri_cscvt
