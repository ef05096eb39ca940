// The fast engine's compiled form and its segmenter: friso's lexicon kinds
// as tries, the settings that friso's segmentation reads, and one routine
// that walks a text by friso's rules.  Private to the fast engine.
#ifndef KAVRI_CWSEG_FAST_SEGMENTER_H
#define KAVRI_CWSEG_FAST_SEGMENTER_H

#include <cstddef>
#include <cstdint>

#include "kavri_cwseg_fast_lexicon.h"

namespace kavri_fast {

// The settings of friso.ini that change friso's words, as the engine covers
// them.  r_name, lna_len and nthreshold are read by friso but used by none of
// its segmentation routines; spx_out only shapes synonyms, which add_syn = 0
// never loads.
struct settings_t {
  bool simple_mode = false;  // friso.mode = 1; every other value but 3 is complex
  unsigned max_len = 5;      // 1 .. kMaxLen
  unsigned mix_len = 2;
  bool clr_stw = false;
  bool keep_urec = false;
  bool en_sseg = false;  // friso.en_sseg = 1; other values are off
  unsigned st_minl = 1;
  char kpuncs[16] = {};  // NUL-terminated
};

constexpr unsigned kMaxLen = 32;

// What friso loaded, compiled.
struct compiled_t {
  settings_t settings;
  trie_t cjk_words;    // __LEX_CJK_WORDS__
  trie_t cjk_units;    // __LEX_CJK_UNITS__
  trie_t ecm_words;    // __LEX_ECM_WORDS__
  trie_t cem_words;    // __LEX_CEM_WORDS__
  trie_t stopwords;    // __LEX_STOPWORDS__
  trie_t enpun_words;  // __LEX_ENPUN_WORDS__
};

// Receives each word in friso's order, as friso's token holds it: its text
// (the bytes before the token's NUL) and friso's length byte, with the bytes
// of the text it was made of, [start, start + extent).
class sink_t {
 public:
  virtual void Word(const unsigned char *text, size_t size, uint8_t length, uint32_t start,
                    uint32_t extent) = 0;

 protected:
  ~sink_t() = default;
};

// Whether friso's words for `text` (NUL-terminated, `length` bytes) may come
// from Segment.  A text whose last byte could open a three-byte character
// makes friso read a byte past its terminator into the character's value, so
// its words depend on memory after the text; friso keeps such texts.
bool Covers(const char *text, size_t length) noexcept;

// friso's words of `text`, handed to `sink` in order.
void Segment(const compiled_t &compiled, const char *text, size_t length, sink_t &sink);

}  // namespace kavri_fast

#endif  // KAVRI_CWSEG_FAST_SEGMENTER_H
