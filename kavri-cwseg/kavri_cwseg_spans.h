// Where each word stands in the host's own text.  The engine tells where a
// word stands in the text that it was given: the joined text, converted to
// UTF-8 for the UCS-2 calls.  This maps such a place back through what the
// preparation did to the host's text: the joiner's drops, the conversion
// from UCS-2, the byte swap (which keeps every index) and the repair of lone
// surrogates (one unit for one).  Only the span calls pay for it.
#ifndef KAVRI_CWSEG_SPANS_H
#define KAVRI_CWSEG_SPANS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/kavri_cwseg_engine.h"

// What the joiner dropped, heard as it drops: for every dropped character,
// the number of characters kept before it.  The list ascends.
class kavri_cwseg_drops_t {
 public:
  void Dropped(size_t kept) { kept_before_.push_back(kept); }

  // The index in the host's text of the joined text's character `kept`.
  uint64_t SourceIndex(size_t kept) const noexcept;
  // Whether the character just before the joined text's character `kept`
  // in the host's text was dropped.
  bool DroppedBefore(size_t kept) const noexcept;

 private:
  std::vector<size_t> kept_before_;
};

// A word's place in the engine's text, [start, end) in bytes.
struct kavri_cwseg_engine_span_t {
  uint32_t start;
  uint32_t end;
};

// The places of the words of `tokens` in the engine's `text` (`size` bytes,
// NUL-free).  The text must fold to the word at its place, as friso folds
// (full width to half width, upper case to lower).  An exact place is taken
// as it is; friso's hints are taken where they hold the word before (a
// latin word after its parts), and otherwise the word is the first place
// after the word before where the text folds to it.  A word found nowhere
// keeps the place that it came with, bounded by the text.  `places` gets
// one place per token; it throws std::bad_alloc when it cannot grow.
void kavri_cwseg_resolve_places(const char *text, size_t size,
                                const kavri_cwseg_token_seq_t &tokens,
                                std::vector<kavri_cwseg_engine_span_t> &places);

// Byte offsets of UTF-8 text as indices of the UTF-16 units that it was
// converted from (the joined text, well formed: its lone surrogates became
// U+FFFD before joining).  Walks from the offset asked last, either way.
class kavri_cwseg_utf16_walk_t {
 public:
  kavri_cwseg_utf16_walk_t(const uint16_t *units, size_t count) : units_(units), count_(count) {}

  // The index of the unit where the character at `byte` begins; a byte
  // past the text gives the number of units.
  size_t UnitAt(uint32_t byte) noexcept;

 private:
  size_t BytesBefore(size_t unit) const noexcept;
  size_t UnitsBefore(size_t unit) const noexcept;

  const uint16_t *units_;
  size_t count_;
  size_t unit_ = 0;
  uint64_t byte_ = 0;
};

#endif  // KAVRI_CWSEG_SPANS_H
