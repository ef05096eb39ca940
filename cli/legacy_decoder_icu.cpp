// GB18030 and Big5 through ICU's converter API.  A converter is not safe on
// two threads at once, so each thread keeps its own, opened on first use.
// Big5 is ICU's "windows-950-2000", Microsoft's code page 950 (ICU's "cp950"
// is IBM's, another table).
#include <unicode/ucnv.h>
#include <unicode/uvernum.h>

#include <cstring>
#include <memory>

#include "legacy_decoder.h"

namespace cwseg {
namespace {

struct converter_closer_t {
  void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using converter_ptr = std::unique_ptr<UConverter, converter_closer_t>;

constexpr uint16_t kReplacement = 0xFFFD;
constexpr const char *kIcuNames[] = {"gb18030", "windows-950-2000"};
constexpr size_t kEncodings = sizeof kIcuNames / sizeof kIcuNames[0];

// A converter set to stop at the first ill-formed sequence, so that the
// caller sees where it is; null if ICU cannot open one.
converter_ptr Open(const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  converter_ptr opened(ucnv_open(name, &status));
  if (U_FAILURE(status)) return converter_ptr();
  ucnv_setToUCallBack(opened.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return U_FAILURE(status) ? converter_ptr() : std::move(opened);
}

// This thread's converter for `encoding`.
UConverter *ThreadConverter(legacy_encoding encoding) {
  thread_local converter_ptr converters[kEncodings] = {Open(kIcuNames[0]), Open(kIcuNames[1])};
  return converters[static_cast<size_t>(encoding)].get();
}

// DecodeLegacy on `size` bytes that the converter decodes as they are.
bool DecodeSpan(UConverter *converter, const char *bytes, size_t size, bool replace,
                std::vector<uint16_t> &units, size_t &bad_offset) {
  ucnv_resetToUnicode(converter);
  const size_t start = units.size();
  // No sequence gives more than two units, and a sequence of one byte
  // gives one: `size` units always suffice.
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

// A byte that is no Big5 but that ICU and Windows map to the private
// U+F8F8 and Wine to nothing: ill-formed here, as on Windows.
constexpr char kNoBig5 = '\xFF';

}  // namespace

bool LegacyAvailable(legacy_encoding encoding) { return ThreadConverter(encoding) != nullptr; }

const char *LegacyDecoder(legacy_encoding /*encoding*/) { return "ICU " U_ICU_VERSION; }

bool DecodeLegacy(legacy_encoding encoding, const char *bytes, size_t size, bool replace,
                  std::vector<uint16_t> &units, size_t &bad_offset) {
  UConverter *converter = ThreadConverter(encoding);
  if (converter == nullptr) {
    bad_offset = 0;
    return false;
  }
  // 0xFF is never part of a Big5 sequence: the text is decoded in spans
  // between such bytes.
  for (size_t start = 0;;) {
    const void *stop = encoding == legacy_encoding::big5 && start < size
                           ? std::memchr(bytes + start, kNoBig5, size - start)
                           : nullptr;
    const size_t end = stop ? static_cast<size_t>(static_cast<const char *>(stop) - bytes) : size;
    size_t bad = 0;
    if (!DecodeSpan(converter, bytes + start, end - start, replace, units, bad)) {
      bad_offset = start + bad;
      return false;
    }
    if (end == size) return true;
    if (!replace) {
      bad_offset = end;
      return false;
    }
    units.push_back(kReplacement);
    start = end + 1;
  }
}

}  // namespace cwseg
