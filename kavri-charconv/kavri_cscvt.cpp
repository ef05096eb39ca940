// kavri-charconv: UTF-16 <-> UTF-8, the part that is the same on every
// platform.  Converting one chunk of ill-formed text is the backend's
// (kavri_cscvt_backend.h).
//
// One conversion road, written once as a template over a small direction
// traits table (ToUtf8, FromUtf8).  Each road:
//   1. checks the arguments and the worst-case output size for overflow;
//   2. allocates the worst case once (no preflight pass over the input);
//   3. converts well-formed input of one chunk's size directly
//      (kavri_cscvt_direct.h); any other input goes to the backend, in chunks
//      that the platform's int lengths can hold, cut only where a character
//      may start, so chunking never changes the result;
//   4. terminates, optionally shrinks a mostly empty block, hands it over.

#include "kavri_cscvt.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "kavri_cscvt_backend.h"
#include "kavri_cscvt_direct.h"

// Largest number of input units handed to the backend in one call.  Inputs up
// to this size take a single call; longer ones are cut into pieces of about
// this size.  Tests build a second copy with a tiny value to exercise every
// cut.
#ifndef KAVRI_CSCVT_CHUNK_UNITS
#define KAVRI_CSCVT_CHUNK_UNITS (1u << 28)
#endif

namespace {

using kavri_cscvt::OnIllFormed;

constexpr std::size_t kChunkUnits = KAVRI_CSCVT_CHUNK_UNITS;
constexpr uint32_t kKnownFlags = KAVRI_CSCVT_REPLACE;

// A cut must always leave something in the chunk: UTF-8 moves back at most
// three bytes, UTF-16 at most one unit.  The backend bounds the rest.
static_assert(kChunkUnits >= 4, "chunk must exceed the longest backward cut");
static_assert(kChunkUnits <= kavri_cscvt::kBackendMaxUnits, "a chunk must fit the backend");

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

OnIllFormed on_ill_formed(const void *ctx) noexcept {
  const auto *conv = static_cast<const Converter *>(ctx);
  const bool replace = conv != nullptr && (conv->flags & KAVRI_CSCVT_REPLACE) != 0;
  return replace ? OnIllFormed::kReplace : OnIllFormed::kFail;
}

// ---- direction traits ------------------------------------------------------
// In/Out:      the C API's unit types.
// kMaxOutPerIn: worst-case output units per input unit (replacement included).
// direct():     the conversion of well-formed input, false on any other.
// cut():        a chunk length <= limit (limit < remaining input) that ends
//               where a character may start.
// run():        the backend's conversion of one chunk.

struct ToUtf8 {
  using In = uint16_t;
  using Out = char;
  static constexpr std::size_t kMaxOutPerIn = 3;

  static bool direct(const In *src, std::size_t n, Out *dest, std::size_t *written) noexcept {
    return kavri_cscvt::utf16_to_utf8_direct(src, n, reinterpret_cast<unsigned char *>(dest),
                                             written);
  }

  // Keep a pair together: a high surrogate at the end moves to the next chunk.
  static std::size_t cut(const In *src, std::size_t limit) noexcept {
    const bool high_at_end = (src[limit - 1] & 0xFC00u) == 0xD800u;
    return high_at_end ? limit - 1 : limit;
  }

  static bool run(const In *src, std::size_t n, Out *dest, OnIllFormed on_ill_formed,
                  std::size_t *written) noexcept {
    return kavri_cscvt::utf16_to_utf8(src, n, dest, on_ill_formed, written);
  }
};

struct FromUtf8 {
  using In = char;
  using Out = uint16_t;
  static constexpr std::size_t kMaxOutPerIn = 1;

  static bool direct(const In *src, std::size_t n, Out *dest, std::size_t *written) noexcept {
    return kavri_cscvt::utf8_to_utf16_direct(reinterpret_cast<const unsigned char *>(src), n, dest,
                                             written);
  }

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

  static bool run(const In *src, std::size_t n, Out *dest, OnIllFormed on_ill_formed,
                  std::size_t *written) noexcept {
    return kavri_cscvt::utf8_to_utf16(src, n, dest, on_ill_formed, written);
  }
};

// Converts all of src into dest (enough for the worst case) and stores the
// number of units written.  False on ill-formed input (strict).  Each chunk's
// worst case fits in what is left: output so far is at most the worst case of
// the input so far.
template <class Dir>
bool convert_chunks(const typename Dir::In *src, std::size_t n, typename Dir::Out *dest,
                    OnIllFormed on_ill_formed, std::size_t *written) noexcept {
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < n) {
    const std::size_t left = n - in;
    const std::size_t len = left > kChunkUnits ? Dir::cut(src + in, kChunkUnits) : left;
    std::size_t got = 0;
    if (!Dir::run(src + in, len, dest + out, on_ill_formed, &got)) return false;
    in += len;
    out += got;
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
  const bool direct = n <= kChunkUnits && Dir::direct(src, n, block.get(), &len);
  if (!direct && !convert_chunks<Dir>(src, n, block.get(), on_ill_formed(ctx), &len)) {
    return -1;
  }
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
