// The legacy Chinese encodings to UTF-16, for the library's UCS-2 calls:
// GB18030 (and so GBK and GB2312, which it contains) and Big5 as Windows'
// code page 950 has it.  One implementation file per platform: ICU's
// converters on Linux (legacy_decoder_icu.cpp), Windows' own code pages
// 54936 and 950 (legacy_decoder_win32.cpp).  Both give the same UTF-16 and
// put U+FFFD in the same places.
#ifndef CWSEG_LEGACY_DECODER_H
#define CWSEG_LEGACY_DECODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cwseg {

enum class legacy_encoding { gb18030, big5 };

// Appends the UTF-16 form of the `size` bytes at `bytes` to `units`.  An
// ill-formed sequence (a byte that starts nothing, a cut-off sequence, a
// sequence that maps to nothing) is replaced by U+FFFD when `replace` is
// set, one U+FFFD as ICU puts it; otherwise decoding stops there: false,
// with the sequence's byte offset in `bad_offset` and `units` holding what
// came before it.  In Big5 a lead byte (0x81-0xFE) and a second byte of
// 0x40-0x7E or 0x80-0xFE that map to nothing are one ill-formed sequence;
// a lead byte before any other byte is one on its own.  Safe on several
// threads at once.
bool DecodeLegacy(legacy_encoding encoding, const char *bytes, size_t size, bool replace,
                  std::vector<uint16_t> &units, size_t &bad_offset);

// Whether this system decodes `encoding` at all: Windows without code page
// 54936 (Wine, for one) cannot decode GB18030, and there every DecodeLegacy
// of it fails at offset 0.
bool LegacyAvailable(legacy_encoding encoding);

// What decodes `encoding` in this build, for --version and the message
// when it is not available.
const char *LegacyDecoder(legacy_encoding encoding);

}  // namespace cwseg

#endif  // CWSEG_LEGACY_DECODER_H
