// kavri-charconv: UTF-16 <-> UTF-8 on top of ICU's string converters.
//
// One conversion road, written once as a template over a small direction
// traits table (ToUtf8, FromUtf8).  Each road:
//   1. checks the arguments and the worst-case output size for overflow;
//   2. allocates the worst case once (no preflight pass over the input);
//   3. converts in chunks that ICU's int32_t lengths can hold, cutting only
//      where a character may start, so chunking never changes the result;
//   4. terminates, optionally shrinks a mostly empty block, hands it over.

#include "kavri_cscvt.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

// Largest number of input units handed to ICU in one call.  Inputs up to this
// size take a single call; longer ones are cut into pieces of about this size.
// Tests build a second copy with a tiny value to exercise every cut.
#ifndef KAVRI_CSCVT_CHUNK_UNITS
#define KAVRI_CSCVT_CHUNK_UNITS (1u << 28)
#endif

namespace {

constexpr std::size_t kChunkUnits = KAVRI_CSCVT_CHUNK_UNITS;
constexpr uint32_t kKnownFlags = KAVRI_CSCVT_REPLACE;

// A cut must always leave something in the chunk: UTF-8 moves back at most
// three bytes, UTF-16 at most one unit.  The worst-case output of one chunk
// (three UTF-8 bytes per unit) must fit ICU's int32_t capacity.
static_assert(kChunkUnits >= 4, "chunk must exceed the longest backward cut");
static_assert(kChunkUnits <= std::numeric_limits<int32_t>::max() / 3,
              "a chunk's worst-case output must fit in int32_t");

// Outputs whose unused tail is at least this many bytes and at least a quarter
// of the block are shrunk with realloc.  Small outputs (the common case: one
// word) are never shrunk: the allocator's granularity would eat the saving.
constexpr std::size_t kShrinkMinSlackBytes = 4096;

struct Converter {
  uint32_t flags;
};

struct FreeDeleter {
  void operator()(void *p) const noexcept { std::free(p); }
};
template <class T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

UChar32 substitute_for(const void *ctx) noexcept {
  const auto *conv = static_cast<const Converter *>(ctx);
  const bool replace = conv != nullptr && (conv->flags & KAVRI_CSCVT_REPLACE) != 0;
  return replace ? UChar32{0xFFFD} : U_SENTINEL;
}

// ---- direction traits ------------------------------------------------------
// In/Out:      the C API's unit types.
// kMaxOutPerIn: worst-case output units per input unit (replacement included).
// cut():        a chunk length <= limit (limit < remaining input) that ends
//               where a character may start.
// run():        one ICU call.  UChar is char16_t; the API's units are
//               uint16_t with the same size and representation, and ICU reads
//               and writes them in its own translation unit.

struct ToUtf8 {
  using In = uint16_t;
  using Out = char;
  static constexpr std::size_t kMaxOutPerIn = 3;

  // Keep a pair together: a high surrogate at the end moves to the next chunk.
  static std::size_t cut(const In *src, std::size_t limit) noexcept {
    const bool high_at_end = (src[limit - 1] & 0xFC00u) == 0xD800u;
    return high_at_end ? limit - 1 : limit;
  }

  static void run(Out *dest, int32_t cap, int32_t *written, const In *src, int32_t n, UChar32 sub,
                  UErrorCode *status) noexcept {
    u_strToUTF8WithSub(dest, cap, written, reinterpret_cast<const UChar *>(src), n, sub, nullptr,
                       status);
  }
};

struct FromUtf8 {
  using In = char;
  using Out = uint16_t;
  static constexpr std::size_t kMaxOutPerIn = 1;

  // Cut before the last lead byte among the final three.  A sequence has at
  // most three trailing bytes and one lead, so neither a character nor a
  // maximal ill-formed piece (what one U+FFFD replaces) spans the cut, and
  // the chunks convert exactly as the whole would.
  static std::size_t cut(const In *src, std::size_t limit) noexcept {
    for (std::size_t back = 1; back <= 3; ++back) {
      const auto byte = static_cast<unsigned char>(src[limit - back]);
      if (byte >= 0xC0) return limit - back;  // lead byte
      if (byte < 0x80) return limit;          // ASCII: a boundary already
    }
    return limit;  // only trailing bytes: whatever follows is stray
  }

  static void run(Out *dest, int32_t cap, int32_t *written, const In *src, int32_t n, UChar32 sub,
                  UErrorCode *status) noexcept {
    u_strFromUTF8WithSub(reinterpret_cast<UChar *>(dest), cap, written, src, n, sub, nullptr,
                         status);
  }
};

// Converts all of src into dest (cap units, enough for the worst case) and
// stores the number of units written.  False on ill-formed input (strict).
template <class Dir>
bool convert_chunks(const typename Dir::In *src, std::size_t n, typename Dir::Out *dest,
                    std::size_t cap, UChar32 sub, std::size_t *written) noexcept {
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < n) {
    const std::size_t left = n - in;
    const std::size_t len = left > kChunkUnits ? Dir::cut(src + in, kChunkUnits) : left;
    const std::size_t room = cap - out;
    const auto room32 = static_cast<int32_t>(
        room < std::numeric_limits<int32_t>::max() ? room : std::numeric_limits<int32_t>::max());
    int32_t got = 0;
    UErrorCode status = U_ZERO_ERROR;
    Dir::run(dest + out, room32, &got, src + in, static_cast<int32_t>(len), sub, &status);
    // The block holds the worst case, so the only expected failure is
    // U_INVALID_CHAR_FOUND in strict mode; treat any failure alike.
    if (U_FAILURE(status)) return false;
    in += len;
    out += static_cast<std::size_t>(got);
  }
  *written = out;
  return true;
}

// Gives back a large unused tail; keeps the block as it is if realloc fails.
template <class T>
void shrink_to_fit(MallocPtr<T> &block, std::size_t cap, std::size_t used) noexcept {
  const std::size_t slack = (cap - used) * sizeof(T);
  if (slack < kShrinkMinSlackBytes || slack < cap * sizeof(T) / 4) return;
  if (void *smaller = std::realloc(block.get(), used * sizeof(T))) {
    block.release();
    block.reset(static_cast<T *>(smaller));
  }
}

template <class Dir>
int32_t convert(const void *ctx, const typename Dir::In *src, uint64_t src_len,
                typename Dir::Out **pdest, uint64_t *pdest_len) noexcept {
  using Out = typename Dir::Out;
  if (pdest == nullptr || *pdest != nullptr || pdest_len == nullptr) return -1;
  if (src == nullptr && src_len != 0) return -1;

  // cap = worst case + terminator, in units; its byte size must fit size_t.
  constexpr std::size_t kMaxLen =
      (std::numeric_limits<std::size_t>::max() / sizeof(Out) - 1) / Dir::kMaxOutPerIn;
  if (src_len > kMaxLen) return -1;
  const auto n = static_cast<std::size_t>(src_len);
  const std::size_t cap = n * Dir::kMaxOutPerIn + 1;

  MallocPtr<Out> block(static_cast<Out *>(std::malloc(cap * sizeof(Out))));
  if (!block) return -1;

  std::size_t len = 0;
  if (!convert_chunks<Dir>(src, n, block.get(), cap, substitute_for(ctx), &len)) return -1;
  block.get()[len] = 0;
  shrink_to_fit(block, cap, len + 1);

  *pdest = block.release();
  *pdest_len = len;
  return 0;
}

}  // namespace

extern "C" {

KAVRI_CSCVT_API int32_t kavri_cscvt_create(uint32_t flags, void **pctx) {
  if (pctx == nullptr || *pctx != nullptr) return -1;
  if ((flags & ~kKnownFlags) != 0) return -1;
  std::unique_ptr<Converter> conv(new (std::nothrow) Converter{flags});
  if (!conv) return -1;
  *pctx = conv.release();
  return 0;
}

KAVRI_CSCVT_API int32_t kavri_cscvt_destroy(void **pctx) {
  if (pctx == nullptr) return 0;
  std::unique_ptr<Converter> conv(static_cast<Converter *>(*pctx));
  *pctx = nullptr;
  return 0;
}

KAVRI_CSCVT_API int32_t kavri_cscvt_unicode_to_utf8(void *ctx, const uint16_t *src,
                                                    uint64_t src_len, char **pdest,
                                                    uint64_t *pdest_len) {
  return convert<ToUtf8>(ctx, src, src_len, pdest, pdest_len);
}

KAVRI_CSCVT_API int32_t kavri_cscvt_utf8_to_unicode(void *ctx, const char *src, uint64_t src_len,
                                                    uint16_t **pdest, uint64_t *pdest_len) {
  return convert<FromUtf8>(ctx, src, src_len, pdest, pdest_len);
}

// pdest points at a char * or a uint16_t *; both are read and written as a
// void * through memcpy, so no object is accessed through the wrong type.
KAVRI_CSCVT_API int32_t kavri_cscvt_dest_recycle(void *pdest) {
  if (pdest == nullptr) return 0;
  void *block = nullptr;
  std::memcpy(&block, pdest, sizeof block);
  if (block == nullptr) return 0;
  std::free(block);
  void *const cleared = nullptr;
  std::memcpy(pdest, &cleared, sizeof cleared);
  return 0;
}

}  // extern "C"
