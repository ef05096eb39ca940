// What the engines share: word classes, the filter step, and the making and
// storing of token records.
#include "engine/kavri_cwseg_engine.h"

#include <cctype>
#include <cstring>

#include "kavri_cwseg_oom.h"

using kavri::ReportOutOfMemory;

// ---------------------------------------------------------------------------
// Token records, word classes and the filter step
// ---------------------------------------------------------------------------

namespace {

// The text up to its NUL, as the engine sees a word in friso's token.
kavri_cwseg_word_view_t ViewOf(const char *text) { return {text, std::strlen(text)}; }

template <class Accept>
bool EveryByte(kavri_cwseg_word_view_t text, Accept accept) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text.bytes);
  for (const unsigned char *end = p + text.size; p != end; ++p) {
    if (!accept(*p)) return false;
  }
  return true;
}

bool IsDigitOrDot(unsigned char c) { return std::isdigit(c) || c == '.'; }
bool IsAlpha(unsigned char c) { return std::isalpha(c) != 0; }
bool IsAlnumOrDot(unsigned char c) { return std::isalnum(c) || c == '.'; }

}  // namespace

bool kavri_cwseg_is_all_digits(const char *text) noexcept {
  return EveryByte(ViewOf(text), IsDigitOrDot);
}

bool kavri_cwseg_is_all_alpha(const char *text) noexcept {
  return EveryByte(ViewOf(text), IsAlpha);
}

bool kavri_cwseg_is_all_alnum(const char *text) noexcept {
  return EveryByte(ViewOf(text), IsAlnumOrDot);
}

bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options,
                              kavri_cwseg_word_view_t word) noexcept {
  if (options == nullptr) return false;
  if (options->clr_digit != 0 && EveryByte(word, IsDigitOrDot)) return true;
  if (options->clr_alpha != 0 && EveryByte(word, IsAlpha)) return true;
  return options->clr_alnum != 0 && EveryByte(word, IsAlnumOrDot);
}

bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options, const char *word) noexcept {
  return kavri_cwseg_options_drop(options, ViewOf(word));
}

kavri_cwseg_token_t kavri_cwseg_make_token(kavri_cwseg_word_view_t text, uint8_t length,
                                           uint8_t pos, const kavri_cwseg_oom_lines_t &lines) {
  kavri_cwseg_token_t token;
  token.length = length;
  token.pos = pos;
  token.word = static_cast<char *>(std::malloc(size_t{token.length} + 1));
  if (token.word == nullptr) ReportOutOfMemory(lines.unit, lines.function, lines.word);
  std::memcpy(token.word, text.bytes, text.size);
  std::memset(token.word + text.size, 0, size_t{token.length} + 1 - text.size);
  return token;
}

void kavri_cwseg_store_word(kavri_cwseg_token_seq_t &sequence, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, const kavri_cwseg_oom_lines_t &lines) {
  sequence.push_back(kavri_cwseg_make_token(text, length, pos, lines));
}

void kavri_cwseg_store_word(kavri_cwseg_freq_map_t &map, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, const kavri_cwseg_oom_lines_t &lines) {
  // A repeat only counts; the key stays the first occurrence's record.
  const auto entry = map.lower_bound(text);
  if (entry != map.end() && !map.key_comp()(text, entry->first)) {
    ++entry->second;
    return;
  }
  map.emplace_hint(entry, kavri_cwseg_make_token(text, length, pos, lines), 1u);
}
