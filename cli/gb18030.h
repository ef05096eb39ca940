// GB18030 text (and so GBK and GB2312, which it contains) to UTF-16, for
// the library's UCS-2 calls.  One implementation file per platform: ICU's
// converter on Linux.
#ifndef CWSEG_GB18030_H
#define CWSEG_GB18030_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cwseg {

// Appends the UTF-16 form of the `size` bytes at `bytes` to `units`.  An
// ill-formed sequence (a byte that starts nothing, a cut-off sequence) is
// replaced by U+FFFD when `replace` is set; otherwise decoding stops there:
// false, with the sequence's byte offset in `bad_offset` and `units` holding
// what came before it.  Safe on several threads at once.
bool DecodeGb18030(const char *bytes, size_t size, bool replace, std::vector<uint16_t> &units,
                   size_t &bad_offset);

// Whether this system decodes GB18030 at all: Windows without code page
// 54936 (Wine, for one) does not, and there every DecodeGb18030 fails at
// offset 0.
bool Gb18030Available();

// What decodes GB18030 in this build, for --version.
const char *Gb18030Decoder();

}  // namespace cwseg

#endif  // CWSEG_GB18030_H
