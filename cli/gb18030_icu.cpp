// GB18030 through ICU's converter API.  A converter is not safe on two
// threads at once, so each thread keeps its own, opened on first use.
#include <unicode/ucnv.h>
#include <unicode/uvernum.h>

#include <memory>

#include "gb18030.h"

namespace cwseg {
namespace {

struct converter_closer_t {
  void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using converter_ptr = std::unique_ptr<UConverter, converter_closer_t>;

constexpr uint16_t kReplacement = 0xFFFD;

// This thread's converter, set to stop at the first ill-formed sequence so
// that the caller sees where it is; null if ICU cannot open one.
UConverter *ThreadConverter() {
  thread_local converter_ptr converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    converter_ptr opened(ucnv_open("gb18030", &status));
    if (U_FAILURE(status)) return converter_ptr();
    ucnv_setToUCallBack(opened.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_FAILURE(status) ? converter_ptr() : std::move(opened);
  }();
  return converter.get();
}

}  // namespace

bool Gb18030Available() { return ThreadConverter() != nullptr; }

const char *Gb18030Decoder() { return "ICU " U_ICU_VERSION; }

bool DecodeGb18030(const char *bytes, size_t size, bool replace, std::vector<uint16_t> &units,
                   size_t &bad_offset) {
  UConverter *converter = ThreadConverter();
  if (converter == nullptr) {
    bad_offset = 0;
    return false;
  }
  ucnv_resetToUnicode(converter);
  const size_t start = units.size();
  // No GB18030 sequence gives more than two units, and a sequence of one
  // byte gives one: `size` units always suffice.
  units.resize(start + size + 1);
  const char *source = bytes;
  const char *const end = bytes + size;
  UChar *target = reinterpret_cast<UChar *>(units.data() + start);
  UChar *const target_end = reinterpret_cast<UChar *>(units.data() + units.size());
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, target_end, &source, end, nullptr, /*flush=*/true, &status);
    if (U_SUCCESS(status)) break;
    char invalid[8];
    int8_t invalid_length = sizeof invalid;
    UErrorCode ignored = U_ZERO_ERROR;
    ucnv_getInvalidChars(converter, invalid, &invalid_length, &ignored);
    if (!replace || U_FAILURE(ignored)) {
      units.resize(static_cast<size_t>(target - reinterpret_cast<UChar *>(units.data())));
      bad_offset = static_cast<size_t>(source - bytes) - static_cast<size_t>(invalid_length);
      return false;
    }
    *target++ = kReplacement;  // in place of the sequence's own unit
    ucnv_resetToUnicode(converter);
  }
  units.resize(static_cast<size_t>(target - reinterpret_cast<UChar *>(units.data())));
  return true;
}

}  // namespace cwseg
