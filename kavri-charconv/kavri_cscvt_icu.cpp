// kavri-charconv's backend on ICU's string converters.  ICU replaces
// ill-formed UTF-8 by maximal subparts itself, so each chunk is one call.

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "kavri_cscvt_backend.h"

namespace kavri_cscvt {
namespace {

// UChar is char16_t; the API's units are uint16_t with the same size and
// representation, and ICU reads and writes them in its own translation unit.
static_assert(sizeof(UChar) == sizeof(uint16_t), "ICU's code unit is 16 bits");

UChar32 substitute(OnIllFormed on_ill_formed) noexcept {
  return on_ill_formed == OnIllFormed::kReplace ? UChar32{0xFFFD} : U_SENTINEL;
}

// ICU's outcome: the only expected failure is U_INVALID_CHAR_FOUND under
// kFail (the block holds the worst case), but any failure fails the chunk.
bool finish(UErrorCode status, int32_t got, std::size_t *written) noexcept {
  if (U_FAILURE(status)) return false;
  *written = static_cast<std::size_t>(got);
  return true;
}

}  // namespace

bool utf16_to_utf8(const uint16_t *src, std::size_t n, char *dest, OnIllFormed on_ill_formed,
                   std::size_t *written) noexcept {
  int32_t got = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(dest, static_cast<int32_t>(3 * n), &got, reinterpret_cast<const UChar *>(src),
                     static_cast<int32_t>(n), substitute(on_ill_formed), nullptr, &status);
  return finish(status, got, written);
}

bool utf8_to_utf16(const char *src, std::size_t n, uint16_t *dest, OnIllFormed on_ill_formed,
                   std::size_t *written) noexcept {
  int32_t got = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar *>(dest), static_cast<int32_t>(n), &got, src,
                       static_cast<int32_t>(n), substitute(on_ill_formed), nullptr, &status);
  return finish(status, got, written);
}

}  // namespace kavri_cscvt
