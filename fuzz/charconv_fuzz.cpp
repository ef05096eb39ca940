// libFuzzer target for kavri-charconv.
//
// Input: the first byte chooses the call (bit 0: 0 = UTF-8 to unicode,
// 1 = unicode to UTF-8) and the mode (bit 1: 0 = strict, 1 = replace; bit 2
// picks a NULL context instead of a strict one).  The other bytes are the
// text; for unicode they are read as 16-bit units in machine order and an odd
// last byte is dropped.
//
// Invariants checked on every input:
//   - strict succeeds exactly when the text is well-formed (checked by an
//     independent validator below); a failure returns -1 and leaves the output
//     pointer NULL and the length untouched;
//   - replace never fails;
//   - an output is terminated, well-formed, and equal to what one ICU call on
//     the whole input gives (which matters when built with tiny chunks);
//   - a well-formed text converts back to itself, and strict and replace
//     agree on it;
//   - every output is released (LeakSanitizer reports the rest).

#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kavri_cscvt.h"

namespace {

constexpr uint64_t kUntouchedLen = 0xDEADBEEFCAFEull;

#define CHECK(cond) \
  do {              \
    if (!(cond)) {  \
      std::abort(); \
    }               \
  } while (0)

// Well-formed UTF-8 as the Unicode standard's table of byte sequences has it.
bool valid_utf8(const unsigned char *s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // no overlongs
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;  // no overlongs
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (n - i < len || s[i + 1] < lo || s[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

bool valid_utf16(const uint16_t *s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if ((s[i] & 0xF800) != 0xD800) continue;
    if (s[i] >= 0xDC00 || i + 1 == n || (s[i + 1] & 0xFC00) != 0xDC00) return false;
    ++i;
  }
  return true;
}

// One ICU call on the whole input: the reference the chunked road must match.
std::vector<uint16_t> icu_to_unicode(const char *src, std::size_t n, UChar32 sub, bool *ok) {
  std::vector<uint16_t> out(n + 1);
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar *>(out.data()), static_cast<int32_t>(out.size()),
                       &len, src, static_cast<int32_t>(n), sub, nullptr, &status);
  *ok = U_SUCCESS(status);
  out.resize(*ok ? static_cast<std::size_t>(len) : 0);
  return out;
}

std::vector<char> icu_to_utf8(const uint16_t *src, std::size_t n, UChar32 sub, bool *ok) {
  std::vector<char> out(3 * n + 1);
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len,
                     reinterpret_cast<const UChar *>(src), static_cast<int32_t>(n), sub, nullptr,
                     &status);
  *ok = U_SUCCESS(status);
  out.resize(*ok ? static_cast<std::size_t>(len) : 0);
  return out;
}

struct Contexts {
  void *strict = nullptr;
  void *replace = nullptr;
  Contexts() {
    CHECK(kavri_cscvt_create(0, &strict) == 0);
    CHECK(kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &replace) == 0);
  }
};

// Contexts live for the whole run (they are the shared, long-lived kind).
const Contexts &contexts() {
  static const Contexts c;
  return c;
}

void check_utf8_to_unicode(void *ctx, bool replace, const char *src, std::size_t n) {
  const bool well_formed = valid_utf8(reinterpret_cast<const unsigned char *>(src), n);
  uint16_t *out = nullptr;
  uint64_t len = kUntouchedLen;
  const int32_t rc = kavri_cscvt_utf8_to_unicode(ctx, src, n, &out, &len);
  if (rc != 0) {
    CHECK(rc == -1 && !replace && !well_formed);
    CHECK(out == nullptr && len == kUntouchedLen);
    return;
  }
  CHECK(replace || well_formed);
  CHECK(out != nullptr && len <= n && out[len] == 0);
  CHECK(valid_utf16(out, len));

  bool icu_ok = false;
  const auto expected = icu_to_unicode(src, n, replace ? 0xFFFD : U_SENTINEL, &icu_ok);
  CHECK(icu_ok && expected.size() == len);
  CHECK(len == 0 || std::memcmp(out, expected.data(), len * 2) == 0);

  if (well_formed) {
    char *back = nullptr;
    uint64_t back_len = 0;
    CHECK(kavri_cscvt_unicode_to_utf8(nullptr, out, len, &back, &back_len) == 0);
    CHECK(back_len == n && back[n] == '\0');
    CHECK(n == 0 || std::memcmp(back, src, n) == 0);
    kavri_cscvt_dest_recycle(&back);
    CHECK(back == nullptr);
  }
  kavri_cscvt_dest_recycle(&out);
  CHECK(out == nullptr);
}

void check_unicode_to_utf8(void *ctx, bool replace, const uint16_t *src, std::size_t n) {
  const bool well_formed = valid_utf16(src, n);
  char *out = nullptr;
  uint64_t len = kUntouchedLen;
  const int32_t rc = kavri_cscvt_unicode_to_utf8(ctx, src, n, &out, &len);
  if (rc != 0) {
    CHECK(rc == -1 && !replace && !well_formed);
    CHECK(out == nullptr && len == kUntouchedLen);
    return;
  }
  CHECK(replace || well_formed);
  CHECK(out != nullptr && len <= 3 * n && out[len] == '\0');
  CHECK(valid_utf8(reinterpret_cast<const unsigned char *>(out), len));

  bool icu_ok = false;
  const auto expected = icu_to_utf8(src, n, replace ? 0xFFFD : U_SENTINEL, &icu_ok);
  CHECK(icu_ok && expected.size() == len);
  CHECK(len == 0 || std::memcmp(out, expected.data(), len) == 0);

  if (well_formed) {
    uint16_t *back = nullptr;
    uint64_t back_len = 0;
    CHECK(kavri_cscvt_utf8_to_unicode(nullptr, out, len, &back, &back_len) == 0);
    CHECK(back_len == n && back[n] == 0);
    CHECK(n == 0 || std::memcmp(back, src, n * 2) == 0);
    kavri_cscvt_dest_recycle(&back);
    CHECK(back == nullptr);
  }
  kavri_cscvt_dest_recycle(&out);
  CHECK(out == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const bool to_utf8 = (mode & 1) != 0;
  const bool replace = (mode & 2) != 0;
  void *ctx = replace ? contexts().replace : ((mode & 4) != 0 ? nullptr : contexts().strict);
  const uint8_t *text = data + 1;
  const std::size_t text_size = size - 1;

  if (to_utf8) {
    // Copied so the units are aligned; the copy's end is the input's end.
    std::vector<uint16_t> units(text_size / 2);
    if (!units.empty()) std::memcpy(units.data(), text, units.size() * 2);
    check_unicode_to_utf8(ctx, replace, units.data(), units.size());
    if (!replace) check_unicode_to_utf8(contexts().replace, true, units.data(), units.size());
  } else {
    check_utf8_to_unicode(ctx, replace, reinterpret_cast<const char *>(text), text_size);
    if (!replace) {
      check_utf8_to_unicode(contexts().replace, true, reinterpret_cast<const char *>(text),
                            text_size);
    }
  }
  return 0;
}
