// GB18030 and Big5 through Windows' own converter, code pages 54936 and
// 950.  The call keeps no state between calls, so it is safe on several
// threads at once.
#include <windows.h>

#include <climits>
#include <cstring>

#include "legacy_decoder.h"

namespace cwseg {
namespace {

constexpr uint16_t kReplacement = 0xFFFD;

UINT CodePage(legacy_encoding encoding) {
  return encoding == legacy_encoding::gb18030 ? 54936 : 950;
}

// The number of units that `size` well-formed bytes give, or 0 when they
// hold an ill-formed sequence (or are too many for one call).
int StrictUnits(UINT code_page, const char *bytes, size_t size, uint16_t *units, int capacity) {
  if (size == 0 || size > INT_MAX) return 0;
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size),
                             reinterpret_cast<wchar_t *>(units), capacity);
}

bool Between(char byte, unsigned low, unsigned high) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= low && value <= high;
}

// A byte that is no Big5: Windows maps it to the private U+F8F8 (as ICU
// does), Wine to nothing; ill-formed on every platform.
constexpr char kNoBig5 = '\xFF';

// How many bytes of the ill-formed GB18030 sequence at the start of `bytes`
// one U+FFFD replaces, as in ICU: a four-byte sequence that maps to
// nothing, the rest of the text when it ends inside a sequence, else the
// one byte, after which decoding goes on.
size_t Gb18030BadLength(const char *bytes, size_t size) {
  if (!Between(bytes[0], 0x81, 0xFE)) return 1;
  // The shape of a sequence: a lead byte, then 0x30-0x39, 0x81-0xFE and
  // 0x30-0x39 for four bytes (two-byte sequences all map to something).
  static const unsigned kLow[] = {0x30, 0x81, 0x30};
  static const unsigned kHigh[] = {0x39, 0xFE, 0x39};
  size_t fits = 1;
  while (fits < 4 && fits < size && Between(bytes[fits], kLow[fits - 1], kHigh[fits - 1])) ++fits;
  return fits == 4 || fits == size ? fits : 1;
}

// The same for Big5: a lead byte and a byte that ICU's table takes for a
// second byte (0x40-0x7E, 0x80-0xFE) are replaced together, a lead byte
// before any other byte alone.
size_t Big5BadLength(const char *bytes, size_t size) {
  const bool pair = size >= 2 && Between(bytes[0], 0x81, 0xFE) &&
                    (Between(bytes[1], 0x40, 0x7E) || Between(bytes[1], 0x80, 0xFE));
  return pair ? 2 : 1;
}

// The length of the sequence at the start of `bytes` (1, 2, or in GB18030
// 4 bytes) when it is well-formed, else 0 with the length of the
// ill-formed part in `bad_length`.
size_t SequenceLength(legacy_encoding encoding, const char *bytes, size_t size,
                      size_t &bad_length) {
  const bool big5 = encoding == legacy_encoding::big5;
  if (!(big5 && bytes[0] == kNoBig5)) {
    for (const size_t length : {1, 2, 4}) {
      if (length == 4 && big5) break;
      if (length <= size && StrictUnits(CodePage(encoding), bytes, length, nullptr, 0) > 0) {
        return length;
      }
    }
  }
  bad_length = big5 ? Big5BadLength(bytes, size) : Gb18030BadLength(bytes, size);
  return 0;
}

}  // namespace

bool LegacyAvailable(legacy_encoding encoding) { return IsValidCodePage(CodePage(encoding)) != 0; }

const char *LegacyDecoder(legacy_encoding encoding) {
  const bool available = LegacyAvailable(encoding);
  if (encoding == legacy_encoding::gb18030) {
    return available ? "Windows code page 54936"
                     : "Windows code page 54936, which this system lacks";
  }
  return available ? "Windows code page 950" : "Windows code page 950, which this system lacks";
}

bool DecodeLegacy(legacy_encoding encoding, const char *bytes, size_t size, bool replace,
                  std::vector<uint16_t> &units, size_t &bad_offset) {
  if (size == 0) return true;
  const UINT code_page = CodePage(encoding);
  const size_t start = units.size();
  // No sequence gives more than two units, and a sequence of one byte
  // gives one: `size` units always suffice.
  units.resize(start + size);
  const bool whole_call =
      encoding != legacy_encoding::big5 || std::memchr(bytes, kNoBig5, size) == nullptr;
  const int whole =
      whole_call ? StrictUnits(code_page, bytes, size, units.data() + start, static_cast<int>(size))
                 : 0;
  if (whole > 0) {
    units.resize(start + static_cast<size_t>(whole));
    return true;
  }
  // Ill-formed somewhere: walk the sequences one by one to find where.
  size_t used = start;
  for (size_t offset = 0; offset < size;) {
    size_t bad_length = 0;
    const size_t length = SequenceLength(encoding, bytes + offset, size - offset, bad_length);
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
    used += static_cast<size_t>(StrictUnits(code_page, bytes + offset, length, units.data() + used,
                                            static_cast<int>(units.size() - used)));
    offset += length;
  }
  units.resize(used);
  return true;
}

}  // namespace cwseg
