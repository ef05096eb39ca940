// The Linux truth: glibc's iconv, which fails on ill-formed input, for strict
// conversions, and ICU, called once over the whole input, for replacing ones
// and for the pieces of UTF-8 (its U8_NEXT steps by maximal subparts).

#include <iconv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unicode/utypes.h>

#include <cstring>

#include "charconv_reference.h"

namespace reference {
namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
// The byte order is spelled out to match the host's, since the bytes are copied to and from
// uint16_t unchanged. With plain "UTF-16", glibc would put a byte order mark in front of the
// output, an extra unit.
constexpr const char *kIconvUtf16 = "UTF-16BE";
#else
constexpr const char *kIconvUtf16 = "UTF-16LE";
#endif

// Converts in a single iconv call; size counts bytes, not units. A failed iconv_open also gives
// nullopt, so it looks the same as ill-formed input.
std::optional<std::string> iconv_convert(const char *to, const char *from, const void *data,
                                         std::size_t size) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Ample either way: UTF-8 to UTF-16 at most doubles the bytes, and a two-byte unit gives at most
  // three. So iconv cannot run out of room and fail on good input.
  std::string out(size * 4 + 16, '\0');
  char *in_ptr = const_cast<char *>(static_cast<const char *>(data));
  std::size_t in_left = size;
  char *out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  // A sequence cut off at the end, such as E4 B8, also makes iconv return -1.
  if (rc == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

const char *const kName = "glibc iconv and ICU";

std::optional<Units> to_unicode(const std::string &utf8, Mode mode) {
  if (mode == Mode::kStrict) {
    const auto bytes = iconv_convert(kIconvUtf16, "UTF-8", utf8.data(), utf8.size());
    if (!bytes) return std::nullopt;
    Units units(bytes->size() / 2);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!units.empty()) std::memcpy(units.data(), bytes->data(), units.size() * 2);
    return units;
  }
  // No byte yields more than one unit (four bytes make a pair); the extra one holds ICU's
  // terminator, which len leaves out.
  Units units(utf8.size() + 1);
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar *>(units.data()), static_cast<int32_t>(units.size()),
                       &len, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status)) return std::nullopt;
  units.resize(static_cast<std::size_t>(len));
  return units;
}

std::optional<std::string> to_utf8(const Units &units, Mode mode) {
  if (mode == Mode::kStrict) {
    return iconv_convert("UTF-8", kIconvUtf16, units.data(), units.size() * 2);
  }
  // A lone surrogate becomes U+FFFD, three bytes; a pair takes four for two units.
  std::string text(units.size() * 3 + 1, '\0');
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &len,
                     reinterpret_cast<const UChar *>(units.data()),
                     static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  text.resize(static_cast<std::size_t>(len));
  return text;
}

std::vector<Piece> utf8_pieces(const std::string &utf8) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(utf8.data());
  const auto n = static_cast<int32_t>(utf8.size());
  std::vector<Piece> pieces;
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    UChar32 c = 0;
    // Moves i by at least one byte and makes c negative on a fault: E4 B8 61 gives {2, false},
    // then {1, true}.
    U8_NEXT(bytes, i, n, c);
    pieces.push_back({static_cast<std::size_t>(i - start), c >= 0});
  }
  return pieces;
}

}  // namespace reference
