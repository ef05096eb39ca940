// The friso algorithm and the fast algorithm side by side on one friso
// instance: the engine text made as the exported calls make it, each of the
// interface's four calls on both, and the first difference between their
// results.  Shared by fuzz/engine_diff_fuzz.cpp and engine_diff_test.cpp.
//
// Compared exactly: NULL or not, the number of records, and for every
// record in order its word's bytes up to and including byte `length` (friso
// counts the padding NULs after a cut-off sequence in `length`, and the word
// block holds them), its length and pos, for a sequence the word's place in
// the engine text as the span calls find it (see PlacesCompared), and for a
// frequency map its count.
#ifndef KAVRI_ENGINE_DIFF_H
#define KAVRI_ENGINE_DIFF_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/fast/kavri_cwseg_fast.h"
#include "engine/friso/kavri_cwseg_friso.h"
#include "kavri_cscvt.h"
#include "kavri_cwseg_normalizer.h"
#include "kavri_cwseg_spans.h"
#include "kavri_cwseg_surrogates.h"

namespace kavri_engine_diff {

// ---------------------------------------------------------------------------
// The engine text
// ---------------------------------------------------------------------------

// How the text reaches the engine.
enum class preparation_t {
  as_is,  // the bytes before the first NUL, then NUL padding: what a caller of
          // the engine may pass, line breaks and blanks included
  utf8,   // the UTF-8 calls' preparation: normalised, then NUL padding
  ucs2,   // the UCS-2 calls' preparation: the bytes taken as 16-bit units,
          // lone surrogates replaced, normalised, converted by a replacing
          // context, no padding
};
inline constexpr preparation_t kPreparations[] = {preparation_t::as_is, preparation_t::utf8,
                                                  preparation_t::ucs2};

inline const char *NameOf(preparation_t p) {
  switch (p) {
    case preparation_t::as_is:
      return "as-is";
    case preparation_t::utf8:
      return "utf8-road";
    case preparation_t::ucs2:
      return "ucs2-road";
  }
  return "?";
}

// The UTF-8 calls follow their text with this many NULs, the first its
// terminator (friso reads as many bytes as a lead byte announces).
constexpr size_t kPadding = 8;

// A NUL-terminated engine text and the length that travels with it, as the
// exported calls pass them.
class engine_text_t {
 public:
  static constexpr uint16_t kSwappedByteOrderMark = 0xFFFE;
  static constexpr uint16_t kReplacementCharacter = 0xFFFD;

  // `bytes` as `p` makes it; `replacing` is a replacing converter context.
  // Like the exported calls, an empty text (a NUL first) still reaches the
  // engine, as an empty engine text.
  static engine_text_t Make(preparation_t p, const char *bytes, size_t n, void *replacing) {
    engine_text_t t;
    if (p == preparation_t::ucs2) {
      std::vector<uint16_t> units(n / 2);
      if (!units.empty()) std::memcpy(units.data(), bytes, units.size() * 2);
      units.resize(std::find(units.begin(), units.end(), 0) - units.begin());
      if (!units.empty() && units[0] == kSwappedByteOrderMark) {
        for (uint16_t &u : units) u = static_cast<uint16_t>((u << 8) | (u >> 8));
      }
      // Lone surrogates become U+FFFD before the lines are joined, as the
      // replacing context makes them.
      kavri_cwseg_surrogates_t::ReplaceLone(units.data(), units.size(), kReplacementCharacter);
      std::vector<uint16_t> work;
      if (!units.empty()) {
        kavri_cwseg_normalizer_t<uint16_t>::Normalizing(units.data(), units.size(), work);
      }
      char *converted = nullptr;
      uint64_t length = 0;
      if (kavri_cscvt_unicode_to_utf8(replacing, work.data(), work.size(), &converted, &length) !=
          0) {
        return t;  // not reached with a replacing context
      }
      t.converted_.reset(converted);
      t.text_ = converted;
      t.length_ = length;
      return t;
    }
    // As the library sizes it, so that ASan sees a read past the padding.
    const size_t cut = std::find(bytes, bytes + n, '\0') - bytes;
    t.work_.reserve(cut + kPadding);
    if (p == preparation_t::utf8) {
      if (cut != 0) kavri_cwseg_normalizer_t<char>::Normalizing(bytes, cut, t.work_);
    } else {
      t.work_.assign(bytes, bytes + cut);
    }
    t.length_ = t.work_.size() + 1;
    t.work_.insert(t.work_.end(), kPadding, '\0');
    t.text_ = t.work_.data();
    return t;
  }

  // True when the converter refused the text, which then reaches no engine.
  bool Refused() const { return text_ == nullptr; }
  const char *Text() const { return text_; }
  uint64_t Length() const { return length_; }

 private:
  struct converted_deleter_t {
    void operator()(char *text) const { kavri_cscvt_dest_recycle(&text); }
  };

  engine_text_t() = default;
  const char *text_ = nullptr;  // into converted_ or work_, whose blocks move with them
  uint64_t length_ = 0;
  std::unique_ptr<char, converted_deleter_t> converted_;  // the converter's output
  std::vector<char> work_;
};

// ---------------------------------------------------------------------------
// The four calls and their results as plain values
// ---------------------------------------------------------------------------

enum class call_t { raw_segmenting, raw_segment, segmenting, segment };
inline constexpr call_t kCalls[] = {call_t::raw_segmenting, call_t::raw_segment, call_t::segmenting,
                                    call_t::segment};

inline const char *NameOf(call_t c) {
  switch (c) {
    case call_t::raw_segmenting:
      return "RawSegmenting";
    case call_t::raw_segment:
      return "RawSegment";
    case call_t::segmenting:
      return "Segmenting";
    case call_t::segment:
      return "Segment";
  }
  return "?";
}

struct record_t {
  std::string bytes;  // the word's bytes 0..length, its NUL included
  unsigned length = 0;
  unsigned pos = 0;
  uint32_t count = 0;                     // frequency maps only
  kavri_cwseg_engine_span_t place{0, 0};  // sequences only

  bool operator==(const record_t &o) const {
    return bytes == o.bytes && length == o.length && pos == o.pos && count == o.count &&
           place.start == o.place.start && place.end == o.place.end;
  }
};

struct result_t {
  bool null = true;
  std::vector<record_t> records;
};

inline record_t RecordOf(const kavri_cwseg_token_t &token, uint32_t count) {
  return {std::string(token.word, size_t{token.length} + 1), token.length, token.pos, count};
}

// Runs `call` of `algorithm` and copies its result out, freeing every word.
// Whether `size` bytes are well-formed UTF-8.
inline bool IsWellFormedUtf8(const char *text, size_t size) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  for (size_t i = 0; i < size;) {
    const unsigned c = s[i];
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || n > size - i) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    const unsigned c1 = n > 1 ? s[i + 1] : 0x80;
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F)) {
      return false;
    }
    i += n;
  }
  return true;
}

// Whether the places of both engines are compared: for well-formed text.
// friso reads ill-formed UTF-8 as it likes (a byte twice, a byte lost) and
// does not tell where all of its words stand; the span calls find those by
// their text, where the fast engine knows them.
inline bool PlacesCompared(const engine_text_t &text) {
  return IsWellFormedUtf8(text.Text(), strnlen(text.Text(), text.Length()));
}

inline result_t Run(const kavri_cwseg_algimpl_interface_t &algorithm, call_t call,
                    const kavri_friso_init_t &friso_init, const kavri_cwseg_options_t *options,
                    const engine_text_t &text) {
  result_t result;
  if (call == call_t::raw_segmenting || call == call_t::raw_segment) {
    kavri_cwseg_token_seq_ptr sequence =
        call == call_t::raw_segmenting
            ? algorithm.RawSegmenting(&friso_init, options, text.Text(), text.Length())
            : algorithm.RawSegment(&friso_init, options, text.Text(), text.Length());
    if (!sequence) return result;
    result.null = false;
    std::vector<kavri_cwseg_engine_span_t> places;
    kavri_cwseg_resolve_places(text.Text(), strnlen(text.Text(), text.Length()), *sequence, places);
    const bool compared = PlacesCompared(text);  // once: it reads the whole text
    for (size_t i = 0; i < sequence->size(); ++i) {
      const kavri_cwseg_token_t &token = (*sequence)[i];
      result.records.push_back(RecordOf(token, 0));
      if (compared) result.records.back().place = places[i];
      std::free(token.word);
    }
    return result;
  }
  kavri_cwseg_freq_map_ptr map =
      call == call_t::segmenting
          ? algorithm.Segmenting(&friso_init, options, text.Text(), text.Length())
          : algorithm.Segment(&friso_init, options, text.Text(), text.Length());
  if (!map) return result;
  result.null = false;
  for (const auto &[token, count] : *map) {
    result.records.push_back(RecordOf(token, count));
    std::free(token.word);
  }
  return result;
}

// ---------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------

// Bytes with every one outside printable ASCII as a \x escape, so that a
// report shows exactly which bytes differ.
inline std::string Escaped(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

inline std::string Describe(const record_t &r) {
  return "\"" + Escaped(r.bytes) + "\" length=" + std::to_string(r.length) +
         " pos=" + std::to_string(r.pos) + " count=" + std::to_string(r.count) + " place=[" +
         std::to_string(r.place.start) + ", " + std::to_string(r.place.end) + ")";
}

// Empty when the results are the same, else their first difference.
inline std::string Difference(const result_t &friso, const result_t &fast) {
  if (friso.null != fast.null) {
    return std::string("friso gave ") + (friso.null ? "NULL" : "a result") + ", fast " +
           (fast.null ? "NULL" : "a result");
  }
  const size_t n = std::min(friso.records.size(), fast.records.size());
  for (size_t i = 0; i < n; ++i) {
    if (!(friso.records[i] == fast.records[i])) {
      return "record " + std::to_string(i) + ": friso " + Describe(friso.records[i]) + ", fast " +
             Describe(fast.records[i]);
    }
  }
  if (friso.records.size() != fast.records.size()) {
    const bool friso_longer = friso.records.size() > fast.records.size();
    return "friso gave " + std::to_string(friso.records.size()) + " records, fast " +
           std::to_string(fast.records.size()) +
           "; the first extra one: " + Describe((friso_longer ? friso : fast).records[n]);
  }
  return std::string();
}

// One comparison: the algorithms, the friso instance they segment with, and
// the converter context of the UCS-2 preparation.
struct engines_t {
  const kavri_friso_init_t *friso_init;
  const kavri_cwseg_algimpl_interface_t *friso;
  const kavri_cwseg_algimpl_interface_t *fast;
  void *replacing;
};

// Empty when both algorithms give the same for `call` on `bytes` as `p`
// prepares them (or when the converter refuses them), else the difference.
inline std::string Compare(const engines_t &engines, preparation_t p, call_t call,
                           const kavri_cwseg_options_t *options, const char *bytes, size_t n) {
  const engine_text_t text = engine_text_t::Make(p, bytes, n, engines.replacing);
  if (text.Refused()) return std::string();
  const result_t friso = Run(*engines.friso, call, *engines.friso_init, options, text);
  const result_t fast = Run(*engines.fast, call, *engines.friso_init, options, text);
  return Difference(friso, fast);
}

// "options {1, 0, 0}" or "options NULL".
inline std::string NameOf(const kavri_cwseg_options_t *options) {
  if (options == nullptr) return "options NULL";
  return "options {" + std::to_string(options->clr_digit) + ", " +
         std::to_string(options->clr_alpha) + ", " + std::to_string(options->clr_alnum) + "}";
}

}  // namespace kavri_engine_diff

#endif  // KAVRI_ENGINE_DIFF_H
