// GB18030 through Windows' own converter, code page 54936.  The call keeps
// no state between calls, so it is safe on several threads at once.
#include <windows.h>

#include <climits>

#include "gb18030.h"

namespace cwseg {
namespace {

constexpr UINT kGb18030 = 54936;
constexpr uint16_t kReplacement = 0xFFFD;

// The number of units that `size` well-formed bytes give, or 0 when they
// hold an ill-formed sequence (or are too many for one call).
int StrictUnits(const char *bytes, size_t size, uint16_t *units, int capacity) {
  if (size == 0 || size > INT_MAX) return 0;
  return MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size),
                             reinterpret_cast<wchar_t *>(units), capacity);
}

bool Between(char byte, unsigned low, unsigned high) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= low && value <= high;
}

// The length of the GB18030 sequence at the start of `bytes` (1, 2 or 4
// bytes) when it is well-formed, else 0 with the length of the ill-formed
// part in `bad_length`, which one U+FFFD replaces as in ICU: a four-byte
// sequence that maps to nothing, the rest of the text when it ends inside a
// sequence, else the one byte, after which decoding goes on.
size_t SequenceLength(const char *bytes, size_t size, size_t &bad_length) {
  for (const size_t length : {1, 2, 4}) {
    if (length <= size && StrictUnits(bytes, length, nullptr, 0) > 0) return length;
  }
  bad_length = 1;
  if (!Between(bytes[0], 0x81, 0xFE)) return 0;
  // The shape of a sequence: a lead byte, then 0x30-0x39, 0x81-0xFE and
  // 0x30-0x39 for four bytes (two-byte sequences all map to something).
  static const unsigned kLow[] = {0x30, 0x81, 0x30};
  static const unsigned kHigh[] = {0x39, 0xFE, 0x39};
  size_t fits = 1;
  while (fits < 4 && fits < size && Between(bytes[fits], kLow[fits - 1], kHigh[fits - 1])) ++fits;
  if (fits == 4 || fits == size) bad_length = fits;
  return 0;
}

}  // namespace

bool Gb18030Available() { return IsValidCodePage(kGb18030) != 0; }

const char *Gb18030Decoder() {
  return Gb18030Available() ? "Windows code page 54936"
                            : "Windows code page 54936, which this system lacks";
}

bool DecodeGb18030(const char *bytes, size_t size, bool replace, std::vector<uint16_t> &units,
                   size_t &bad_offset) {
  if (size == 0) return true;
  const size_t start = units.size();
  // No GB18030 sequence gives more than two units, and a sequence of one
  // byte gives one: `size` units always suffice.
  units.resize(start + size);
  const int whole = StrictUnits(bytes, size, units.data() + start, static_cast<int>(size));
  if (whole > 0) {
    units.resize(start + static_cast<size_t>(whole));
    return true;
  }
  // Ill-formed somewhere: walk the sequences one by one to find where.
  size_t used = start;
  for (size_t offset = 0; offset < size;) {
    size_t bad_length = 0;
    const size_t length = SequenceLength(bytes + offset, size - offset, bad_length);
    if (length == 0) {
      if (!replace) {
        units.resize(used);
        bad_offset = offset;
        return false;
      }
      units[used++] = kReplacement;
      offset += bad_length;
      continue;
    }
    used += static_cast<size_t>(StrictUnits(bytes + offset, length, units.data() + used,
                                            static_cast<int>(units.size() - used)));
    offset += length;
  }
  units.resize(used);
  return true;
}

}  // namespace cwseg
