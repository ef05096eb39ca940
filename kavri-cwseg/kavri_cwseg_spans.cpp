// Mapping the engine's places of words back to the host's text.
#include "kavri_cwseg_spans.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// The joiner's drops
// ---------------------------------------------------------------------------

uint64_t kavri_cwseg_drops_t::SourceIndex(size_t kept) const noexcept {
  // The drops before the kept character are those with no more characters
  // kept before them than it has.
  const auto before = std::upper_bound(kept_before_.begin(), kept_before_.end(), kept);
  return uint64_t{kept} + static_cast<uint64_t>(before - kept_before_.begin());
}

bool kavri_cwseg_drops_t::DroppedBefore(size_t kept) const noexcept {
  return std::binary_search(kept_before_.begin(), kept_before_.end(), kept);
}

// ---------------------------------------------------------------------------
// Places in the engine's text
// ---------------------------------------------------------------------------

namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);
// How far past the word before a misplaced word is looked for.  friso
// misplaces only words near the one before (the parts of a latin word, a
// latin word after Chinese, a mixed word written in full width), so this
// bounds the search for a word that no text folds to (a synonym).
constexpr size_t kSearchBytes = 4096;

// UTF-8 bytes of a character by its lead byte, as friso reads them.
unsigned LeadBytes(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  unsigned count = 0;
  for (; lead & 0x80; lead = static_cast<unsigned char>(lead << 1)) ++count;
  return count;
}

// The byte that friso folds the character at text[at] into (a full-width
// letter or digit to half width, then an upper-case letter to lower case),
// or 0 when friso keeps the character as it stands.  `n` is its byte count.
// friso folds by the character's value as it computes it, so an overlong
// two-byte 'A' is folded too.
unsigned char FoldedByte(const unsigned char *text, size_t at, unsigned n) noexcept {
  const unsigned c0 = text[at];
  uint32_t value = c0;
  if (n == 2) {
    const unsigned c1 = text[at + 1];
    value = (((c0 >> 2) & 0x07u) << 8) | (((c0 << 6) + (c1 & 0x3Fu)) & 0xFFu);
  } else if (n == 3) {
    const unsigned c1 = text[at + 1], c2 = text[at + 2];
    value =
        ((((c0 << 4) + ((c1 >> 2) & 0x0Fu)) & 0xFFu) << 8) | (((c1 << 6) + (c2 & 0x3Fu)) & 0xFFu);
    const bool full_width = (value >= 0xFF10 && value <= 0xFF19) ||
                            (value >= 0xFF21 && value <= 0xFF3A) ||
                            (value >= 0xFF41 && value <= 0xFF5A);
    if (!full_width) return 0;
    value -= 0xFEE0;
  } else if (n != 1) {
    return 0;
  }
  if (value >= 'A' && value <= 'Z') return static_cast<unsigned char>(value + ('a' - 'A'));
  return n == 3 ? static_cast<unsigned char>(value) : 0;
}

// Whether friso's value of the n-byte character at text[at] (n of 2 or 3,
// so ill-formed) is below 0x80.
bool HasAsciiValue(const unsigned char *text, size_t at, unsigned n) noexcept {
  const unsigned c0 = text[at], c1 = text[at + 1];
  if (n == 2) return ((c0 >> 2) & 0x07u) == 0 && ((c0 << 6) + (c1 & 0x3Fu)) % 256 < 0x80;
  if (n != 3) return false;
  const unsigned c2 = text[at + 2];
  return ((c0 << 4) + ((c1 >> 2) & 0x0Fu)) % 256 == 0 && ((c1 << 6) + (c2 & 0x3Fu)) % 256 < 0x80;
}

// The end of the text that starts at `at` and folds to `word`, or kNotFound.
// friso keeps the first byte of an ill-formed character with an ASCII value
// alone also where it takes the character into a latin word and then strips
// its second byte as trailing punctuation: the word then ends after that
// first byte, where its place says (`hinted_end`).
size_t FoldedMatchEnd(const unsigned char *text, size_t size, size_t at, const unsigned char *word,
                      size_t word_size, size_t hinted_end) noexcept {
  size_t i = at, j = 0;
  while (j < word_size) {
    if (i >= size) return kNotFound;
    const unsigned n = std::min<size_t>(LeadBytes(text[i]), size - i);
    if (j + n <= word_size && std::memcmp(text + i, word + j, n) == 0) {
      i += n;
      j += n;
      continue;
    }
    // friso folds the character to one byte, or, for an ill-formed one
    // whose value is ASCII punctuation, keeps its first byte alone.
    const unsigned char folded = FoldedByte(text, i, n);
    const bool first_byte_kept = n > 1 && text[i] == word[j] && HasAsciiValue(text, i, n);
    if ((folded == 0 || folded != word[j]) && !first_byte_kept) return kNotFound;
    const bool cut_short = first_byte_kept && j + 1 == word_size && i + 1 == hinted_end;
    i += cut_short ? 1 : n;
    j += 1;
  }
  return i;
}

}  // namespace

void kavri_cwseg_resolve_places(const char *text, size_t size,
                                const kavri_cwseg_token_seq_t &tokens,
                                std::vector<kavri_cwseg_engine_span_t> &places) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  places.clear();
  places.reserve(tokens.size());
  // The place of the word before.  A word follows it, or holds more than it:
  // friso gives the parts of a latin word before the word.
  size_t before_start = 0, before_end = 0;
  for (const kavri_cwseg_token_t &token : tokens) {
    const unsigned char *word = reinterpret_cast<const unsigned char *>(token.word);
    const size_t word_size = strnlen(token.word, token.length);
    const size_t hinted_end = size_t{token.start} + token.extent;
    size_t start = 0, end = kNotFound;
    // Whether the word stands at `at`, after the word before or holding it
    // (`nest`: only holding it).
    const auto try_at = [&](int64_t at, bool nest) {
      if (at < 0 || static_cast<uint64_t>(at) >= size || word_size == 0) return false;
      const size_t from = static_cast<size_t>(at);
      // Where friso's real length, wherever the word starts, ends it.
      const size_t found = FoldedMatchEnd(bytes, size, from, word, word_size, from + token.extent);
      if (found == kNotFound) return false;
      const bool holds_before =
          from <= before_start && found >= before_end && found - from > before_end - before_start;
      if (nest ? !(from < before_end && holds_before) : (from < before_end && !holds_before)) {
        return false;
      }
      start = from;
      end = found;
      return true;
    };
    // friso gives a latin word after Chinese an offset that counts its
    // folded length back from its end.
    const int64_t latin_after_chinese =
        int64_t{token.start} + int64_t{token.length} - int64_t{token.extent};
    // Character by character, as friso reads the text on from there; then,
    // where friso read ill-formed text otherwise, byte by byte.
    const auto first_after_before = [&]() {
      for (size_t at = before_end; at < size && at - before_end < kSearchBytes;
           at += std::min<size_t>(LeadBytes(bytes[at]), size - at)) {
        if (try_at(static_cast<int64_t>(at), false)) return true;
      }
      for (size_t at = before_end; at < size && at - before_end < kSearchBytes; ++at) {
        if (try_at(static_cast<int64_t>(at), false)) return true;
      }
      return false;
    };
    if (token.exact) {
      // friso's real length of a mixed word of the lexicon is the lexicon's
      // (its hint then misses a word written in full width): look after the
      // word before.
      (void)(try_at(token.start, false) || first_after_before());
    } else {
      // A hint may hold the word before (a latin word after its parts);
      // otherwise the word is the first of its text after the word before,
      // since friso's hints may come from another task.
      (void)(try_at(token.start, true) || try_at(latin_after_chinese, true) ||
             first_after_before() || try_at(token.start, false) ||
             try_at(latin_after_chinese, false));
    }
    if (end == kNotFound) {
      start = size == 0 ? 0 : std::min<size_t>(token.start, size - 1);
      end = std::min<size_t>(std::max<size_t>(hinted_end, start + 1), size);
    }
    places.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    before_start = start;
    before_end = end;
  }
}

// ---------------------------------------------------------------------------
// UTF-8 offsets as UTF-16 indices
// ---------------------------------------------------------------------------

namespace {
bool IsHigh(uint16_t unit) { return (unit & 0xFC00u) == 0xD800u; }
bool IsLow(uint16_t unit) { return (unit & 0xFC00u) == 0xDC00u; }
unsigned Utf8Bytes(uint16_t unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }
}  // namespace

size_t kavri_cwseg_utf16_walk_t::UnitsBefore(size_t unit) const noexcept {
  return unit >= 2 && IsLow(units_[unit - 1]) && IsHigh(units_[unit - 2]) ? 2 : 1;
}

size_t kavri_cwseg_utf16_walk_t::BytesBefore(size_t unit) const noexcept {
  return UnitsBefore(unit) == 2 ? 4 : Utf8Bytes(units_[unit - 1]);
}

size_t kavri_cwseg_utf16_walk_t::UnitAt(uint32_t byte) noexcept {
  while (byte_ > byte && unit_ > 0) {
    byte_ -= BytesBefore(unit_);
    unit_ -= UnitsBefore(unit_);
  }
  while (byte_ < byte && unit_ < count_) {
    const bool pair = IsHigh(units_[unit_]) && unit_ + 1 < count_ && IsLow(units_[unit_ + 1]);
    byte_ += pair ? 4 : Utf8Bytes(units_[unit_]);
    unit_ += pair ? 2 : 1;
  }
  return unit_;
}
