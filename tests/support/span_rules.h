// The rules that every span result keeps, checked against the caller's
// text: shared by tests/api/api_spans_test.cpp and fuzz/spans_fuzz.cpp.
// What the joiner drops comes from the joiner itself
// (kavri_cwseg_normalizer.h), never from the span calls' own mapping.
#ifndef KAVRI_TEST_SPAN_RULES_H
#define KAVRI_TEST_SPAN_RULES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kavri_cwseg_normalizer.h"
#include "kavri_cwseg_surrogates.h"
#include "test_codec.h"

namespace kavri_test {

// friso's folding of one UTF-8 text: a character is as many bytes as its
// first byte announces (fewer at the end), its value as friso computes it
// (so an overlong 'A' is a capital too), a full-width letter or digit
// becomes its ASCII one, and a capital becomes small.
inline std::string FrisoFolded(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned lead = static_cast<unsigned char>(text[i]);
    size_t n = 1;
    if (lead >= 0x80) {
      n = 0;
      for (unsigned c = lead; c & 0x80; c = (c << 1) & 0xFF) ++n;
    }
    n = std::min(n, text.size() - i);
    uint32_t value = lead;
    if (n == 2) {
      const unsigned c1 = static_cast<unsigned char>(text[i + 1]);
      value = (((lead >> 2) & 0x07u) << 8) | (((lead << 6) + (c1 & 0x3Fu)) & 0xFFu);
    } else if (n == 3) {
      const unsigned c1 = static_cast<unsigned char>(text[i + 1]);
      const unsigned c2 = static_cast<unsigned char>(text[i + 2]);
      value = ((((lead << 4) + ((c1 >> 2) & 0x0Fu)) & 0xFFu) << 8) |
              (((c1 << 6) + (c2 & 0x3Fu)) & 0xFFu);
    }
    const bool full_width =
        n == 3 && ((value >= 0xFF10 && value <= 0xFF19) || (value >= 0xFF21 && value <= 0xFF3A) ||
                   (value >= 0xFF41 && value <= 0xFF5A));
    if (full_width) value -= 0xFEE0;
    if (n <= 3 && value >= 'A' && value <= 'Z') {
      out += static_cast<char>(value + ('a' - 'A'));
    } else if (full_width) {
      out += static_cast<char>(value);
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

inline bool IsWellFormedUtf8(const std::string &text) { return Utf8Of(Utf16Of(text)) == text; }

// The caller's text as the span calls read it: up to its first NUL, for
// UCS-2 in the machine's byte order with lone surrogates as U+FFFD (as a
// replacing context makes them; a strict one refuses the text), and which
// of its characters the joiner drops.
class span_text_t {
 public:
  static span_text_t Utf8(const char *bytes, size_t size) {
    span_text_t t;
    t.bytes_.assign(bytes, std::find(bytes, bytes + size, '\0'));
    t.Join(t.bytes_.data(), t.bytes_.size());
    return t;
  }
  static span_text_t Ucs2(const uint16_t *units, size_t size) {
    span_text_t t;
    t.ucs2_ = true;
    t.units_.assign(units, std::find(units, units + size, uint16_t{0}));
    if (!t.units_.empty() && t.units_[0] == 0xFFFE) {
      for (uint16_t &u : t.units_) u = static_cast<uint16_t>((u << 8) | (u >> 8));
    }
    kavri_cwseg_surrogates_t::ReplaceLone(t.units_.data(), t.units_.size(), 0xFFFD);
    t.Join(t.units_.data(), t.units_.size());
    return t;
  }

  // The units before the first NUL.
  uint64_t Size() const { return dropped_.size(); }

  // UTF-8 of what stands in [start, end) without what the joiner drops.
  std::string KeptText(uint64_t start, uint64_t end) const {
    std::string out;
    std::vector<uint16_t> kept;
    for (uint64_t i = start; i < end; ++i) {
      if (dropped_[i]) continue;
      if (ucs2_) {
        kept.push_back(units_[i]);
      } else {
        out += bytes_[i];
      }
    }
    return ucs2_ ? Utf8Of(kept) : out;
  }

 private:
  struct mask_t {
    std::vector<bool> &dropped;
    size_t count = 0;
    void Dropped(size_t kept) { dropped[kept + count++] = true; }
  };
  template <class CharT>
  void Join(const CharT *text, size_t n) {
    dropped_.assign(n, false);
    mask_t mask{dropped_};
    std::vector<CharT> joined;
    if (n != 0) kavri_cwseg_normalizer_t<CharT>::Normalizing(text, n, joined, mask);
  }

  bool ucs2_ = false;
  std::string bytes_;
  std::vector<uint16_t> units_;
  std::vector<bool> dropped_;
};

struct span_place_t {
  uint64_t start = 0;
  uint64_t end = 0;
};

// The first rule that the places of one result break on `text`, or "".
// `words`, UTF-8, are checked against their text when given (a call that
// returns UCS-2 words is checked by its places alone).  `may_nest`: friso's
// secondary split is on, so a latin word may hold the parts before it.
inline std::string BrokenSpanRule(const span_text_t &text, const std::vector<span_place_t> &places,
                                  const std::vector<std::string> *words, bool may_nest) {
  span_place_t before;
  uint64_t reached = 0;  // the end of the spans so far
  for (size_t i = 0; i < places.size(); ++i) {
    const span_place_t &p = places[i];
    const std::string at = "word " + std::to_string(i) + " at [" + std::to_string(p.start) + ", " +
                           std::to_string(p.end) + "): ";
    if (!(p.start < p.end && p.end <= text.Size())) return at + "out of bounds";
    if (p.start < reached) {
      const bool holds_before = p.start <= before.start && before.end <= p.end;
      // friso may read the last byte of an ill-formed character again for
      // the next word.
      const bool reread = reached - p.start == 1 &&
                          !IsWellFormedUtf8(text.KeptText(p.start > 0 ? p.start - 1 : 0, reached));
      if (!(may_nest && holds_before) && !reread) return at + "overlaps the words before";
    }
    if (words != nullptr) {
      // friso may take a byte after an ill-formed lead byte into the
      // character and leave it out of the word; then the span holds it.
      const std::string word = FrisoFolded((*words)[i]);
      const std::string kept = FrisoFolded(text.KeptText(p.start, p.end));
      const bool lost_bytes = !IsWellFormedUtf8(kept) && kept.compare(0, word.size(), word) == 0;
      if (kept != word && !lost_bytes) {
        return at + "holds \"" + text.KeptText(p.start, p.end) + "\", not \"" + (*words)[i] + "\"";
      }
    }
    before = p;
    reached = std::max(reached, p.end);
  }
  return "";
}

}  // namespace kavri_test

#endif  // KAVRI_TEST_SPAN_RULES_H
