// The invariants that every segmentation result must hold, whatever the
// input: shared by the bad-input table (bad_input_test) and the fuzz target
// (fuzz/segment_fuzz.cpp).  Every check returns an empty string when the
// result is sound, or a description of the first violation.
//
// "Well-formed engine text" is the condition under which words must be
// well-formed: the text that friso sees (the normalised host text, up to its
// first NUL) is well-formed UTF-8.  EngineTextWellFormed works it out from the
// host's text the same way the library prepares it.
#ifndef KAVRI_HARDENING_RESULT_INVARIANTS_H
#define KAVRI_HARDENING_RESULT_INVARIANTS_H

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../support/test_codec.h"
#include "kavri_cscvt.h"
#include "kavri_cwseg.h"
#include "kavri_cwseg_normalizer.h"

namespace kavri_hardening {

enum class encoding_t { ucs2, utf8 };

// ---------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------

// Well-formed UTF-8 as the Unicode standard's table of byte sequences has it:
// no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool IsWellFormedUtf8(const unsigned char *s, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < len) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

// Every surrogate in a pair, high then low.
inline bool IsWellFormedUtf16(const uint16_t *s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const bool high = (s[i] & 0xFC00u) == 0xD800u;
    const bool low = (s[i] & 0xFC00u) == 0xDC00u;
    if (low) return false;
    if (high) {
      if (i + 1 >= n || (s[i + 1] & 0xFC00u) != 0xDC00u) return false;
      ++i;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// What the engine sees
// ---------------------------------------------------------------------------

// UCS-2 host text as the library reads it before joining its lines: cut at
// its first 0 unit, swapped when it starts with 0xFFFE.
inline std::vector<uint16_t> Ucs2Source(const uint16_t *text, size_t n) {
  n = static_cast<size_t>(std::find(text, text + n, uint16_t{0}) - text);
  std::vector<uint16_t> source(text, text + n);
  if (n != 0 && source[0] == 0xFFFE) {
    for (uint16_t &unit : source) unit = static_cast<uint16_t>((unit << 8) | (unit >> 8));
  }
  return source;
}

// UTF-8 host text as the engine reads it: cut at its first NUL, normalised.
inline std::string PreparedUtf8(const char *text, size_t n) {
  n = strnlen(text, n);
  std::vector<char> work;
  if (n != 0) kavri_cwseg_normalizer_t<char>::Normalizing(text, n, work);
  return std::string(work.begin(), work.end());
}

// Whether the UTF-16 host text converts at all with a strict context: the
// text as the host gave it decides, not the joined text, in which two lone
// surrogates may stand side by side.
inline bool Ucs2Convertible(const uint16_t *text, size_t n, bool replacing) {
  if (replacing) return true;
  const std::vector<uint16_t> source = Ucs2Source(text, n);
  return IsWellFormedUtf16(source.data(), source.size());
}

// Whether friso is handed well-formed UTF-8.  A converted UCS-2 text always
// is (strict conversion refuses anything else; replacing conversion repairs).
inline bool EngineTextWellFormed(encoding_t in, const void *text, size_t n) {
  if (in == encoding_t::ucs2) return true;
  const std::string seen = PreparedUtf8(static_cast<const char *>(text), n);
  return IsWellFormedUtf8(reinterpret_cast<const unsigned char *>(seen.data()), seen.size());
}

// ---------------------------------------------------------------------------
// Words
// ---------------------------------------------------------------------------

// A word as comparable UTF-8 bytes: UTF-8 words as they stand, UCS-2 words
// converted (the tests' codec is one to one on the well-formed UTF-16 that
// every UCS-2 word must be).
inline std::string WordKey(encoding_t out, const void *word, uint32_t length) {
  if (out == encoding_t::utf8) return std::string(static_cast<const char *>(word), length);
  return kavri_test::Utf8Of(static_cast<const uint16_t *>(word), length);
}

// Every unit is ASCII and passes `accept`.  Units of 0x80 and above never do
// (in the "C" locale that the library leaves alone), so one test serves both
// word encodings.
template <class Unit, class Accept>
bool EveryUnit(const Unit *word, size_t length, Accept accept) {
  for (size_t i = 0; i < length; ++i) {
    const uint32_t unit = word[i];
    if (unit >= 0x80 || !accept(static_cast<int>(unit))) return false;
  }
  return true;
}

// Whether `options` would have dropped this word.
template <class Unit>
bool OptionsDrop(const kavri_cwseg_options_t *options, const Unit *word, size_t length) {
  if (options == nullptr) return false;
  const auto digit = [](int c) { return std::isdigit(c) || c == '.'; };
  const auto alpha = [](int c) { return std::isalpha(c) != 0; };
  const auto alnum = [](int c) { return std::isalnum(c) || c == '.'; };
  return (options->clr_digit != 0 && EveryUnit(word, length, digit)) ||
         (options->clr_alpha != 0 && EveryUnit(word, length, alpha)) ||
         (options->clr_alnum != 0 && EveryUnit(word, length, alnum));
}

// The checks of one word; `where` names it in the description.
inline std::string CheckWord(encoding_t out, const void *word, uint32_t length, uint32_t pos,
                             bool well_formed, const kavri_cwseg_options_t *options,
                             const std::string &where) {
  if (word == nullptr) return where + ": word is NULL";
  if (pos > 255) return where + ": pos above 255";
  if (length > 255) return where + ": length above 255";
  if (out == encoding_t::utf8) {
    const auto *bytes = static_cast<const unsigned char *>(word);
    if (bytes[length] != 0) return where + ": UTF-8 word not NUL-terminated at its length";
    // Whatever friso read: the length counts text, never padding.
    if (std::strlen(static_cast<const char *>(word)) != length) {
      return where + ": the word's length holds a NUL";
    }
    if (well_formed && !IsWellFormedUtf8(bytes, length)) return where + ": ill-formed UTF-8";
    if (OptionsDrop(options, bytes, length)) return where + ": word kept against the options";
  } else {
    const auto *units = static_cast<const uint16_t *>(word);
    if (units[length] != 0) return where + ": UCS-2 word not terminated at its length";
    if (std::find(units, units + length, uint16_t{0}) != units + length) {
      return where + ": the word's length holds a NUL";
    }
    // Strict conversion refuses ill-formed words, replacing conversion
    // repairs them: a UCS-2 word that reached the host is always well-formed.
    if (!IsWellFormedUtf16(units, length)) return where + ": ill-formed UTF-16";
    if (OptionsDrop(options, units, length)) return where + ": word kept against the options";
  }
  return {};
}

// ---------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------

inline std::string CheckRaw(encoding_t out, const kavri_cwseg_rawword_t *items, uint64_t count,
                            bool well_formed, const kavri_cwseg_options_t *options) {
  if (items == nullptr) return "raw: items NULL on success";
  if (count == 0) return "raw: empty result on success";
  for (uint64_t i = 0; i < count; ++i) {
    const kavri_cwseg_rawword_t &item = items[i];
    std::string bad = CheckWord(out, item.word, item.length, item.pos, well_formed, options,
                                "raw item " + std::to_string(i));
    if (!bad.empty()) return bad;
  }
  return {};
}

inline std::string CheckFrequencies(encoding_t out, const kavri_cwseg_wordfreq_list_t *list,
                                    bool well_formed, const kavri_cwseg_options_t *options) {
  if (list == nullptr) return "freq: record NULL on success";
  if ((list->count == 0) != (list->items == nullptr)) return "freq: count 0 <=> items NULL broken";
  uint32_t max = 0, sum = 0;
  std::string previous;
  std::map<std::string, uint32_t> seen;  // word -> its item
  for (uint32_t i = 0; i < list->count; ++i) {
    const kavri_cwseg_wordfreq_t &item = list->items[i];
    const std::string where = "freq item " + std::to_string(i);
    std::string bad = CheckWord(out, item.word, item.length, item.pos, well_formed, options, where);
    if (!bad.empty()) return bad;
    if (item.freq == 0) return where + ": freq 0";
    max = std::max(max, item.freq);
    sum += item.freq;  // modulo 2^32, as the record counts
    const std::string key = WordKey(out, item.word, item.length);
    const auto twin = seen.emplace(key, i);
    if (!twin.second) {
      return where + ": equal to item " + std::to_string(twin.first->second);
    }
    // Repaired UCS-2 words stand where the engine's UTF-8 word stood, which
    // they do not show; the order is checked where the words are the engine's.
    if (out == encoding_t::utf8 || well_formed) {
      // std::string compares as unsigned char.
      if (i != 0 && !(previous < key)) return where + ": not strictly ascending";
      previous = key;
    }
  }
  if (list->max_freq != max) return "freq: max_freq is not the largest freq";
  if (list->sum_freq != sum) return "freq: sum_freq is not the sum";
  return {};
}

// The raw and the word-frequency call of one encoding pair, on the same text
// and options, describe the same words.
inline std::string CheckAgreement(encoding_t out, int32_t raw_rc,
                                  const kavri_cwseg_rawword_t *items, uint64_t count,
                                  int32_t freq_rc, const kavri_cwseg_wordfreq_list_t *list,
                                  bool well_formed) {
  if (freq_rc != 0) {
    return raw_rc == 0 ? "agreement: raw succeeded, frequencies failed" : std::string();
  }
  if (list->count == 0) {
    return raw_rc == 0 ? "agreement: raw found words, frequencies none" : std::string();
  }
  if (raw_rc != 0) return "agreement: frequencies found words, raw failed";
  // sum_freq counts modulo 2^32.
  if (static_cast<uint32_t>(count) != list->sum_freq) return "agreement: raw count is not sum_freq";

  // A repaired word (U+FFFD) may stand for several engine words, whose
  // item takes the pos of the first of them in the record's order, not
  // necessarily of the first occurrence.
  const bool pos_of_first_occurrence = out == encoding_t::utf8 || well_formed;

  // Occurrences and first part-of-speech per word, as the raw call saw them.
  struct seen_t {
    uint32_t occurrences = 0;
    uint32_t first_pos = 0;
  };
  std::map<std::string, seen_t> raw_words;
  for (uint64_t i = 0; i < count; ++i) {
    seen_t &seen = raw_words[WordKey(out, items[i].word, items[i].length)];
    if (seen.occurrences++ == 0) seen.first_pos = items[i].pos;
  }
  if (raw_words.size() != list->count) return "agreement: distinct raw words differ from count";
  for (uint32_t i = 0; i < list->count; ++i) {
    const kavri_cwseg_wordfreq_t &item = list->items[i];
    const auto raw = raw_words.find(WordKey(out, item.word, item.length));
    if (raw == raw_words.end()) return "agreement: a counted word is not among the raw words";
    if (raw->second.occurrences != item.freq) return "agreement: freq differs from occurrences";
    if (pos_of_first_occurrence && raw->second.first_pos != item.pos) {
      return "agreement: pos is not the first occurrence's";
    }
  }
  return {};
}

// A UCS-2-word frequency record against the UTF-8-word record of the same
// text, options and converter context `ctx`: its items must be those of the
// UTF-8 record, in that order, each word converted with `ctx`, where items
// whose converted words are equal are one item, standing where the first of
// them stood, with its pos and the sum of their counts.
inline std::string CheckUcs2RecordAgainstUtf8(void *ctx, const kavri_cwseg_wordfreq_list_t *ucs2,
                                              const kavri_cwseg_wordfreq_list_t *utf8) {
  struct item_t {
    std::u16string word;
    uint32_t pos, freq;
  };
  std::vector<item_t> expected;
  std::map<std::u16string, size_t> where;  // converted word -> its expected item
  for (uint32_t i = 0; i < utf8->count; ++i) {
    const kavri_cwseg_wordfreq_t &item = utf8->items[i];
    uint16_t *units = nullptr;
    uint64_t length = 0;
    if (kavri_cscvt_utf8_to_unicode(ctx, static_cast<const char *>(item.word), item.length, &units,
                                    &length) != 0) {
      return "ucs2 record: a UTF-8 item's word does not convert, yet the call succeeded";
    }
    std::u16string word(units, units + length);
    kavri_cscvt_dest_recycle(&units);
    const auto found = where.emplace(word, expected.size());
    if (found.second) {
      expected.push_back({std::move(word), item.pos, item.freq});
    } else {
      expected[found.first->second].freq += item.freq;
    }
  }
  if (ucs2->count != expected.size()) return "ucs2 record: count is not that of the merged items";
  uint32_t max = 0;
  for (uint32_t i = 0; i < ucs2->count; ++i) {
    const kavri_cwseg_wordfreq_t &item = ucs2->items[i];
    const uint16_t *units = static_cast<const uint16_t *>(item.word);
    const std::string at = "ucs2 record item " + std::to_string(i);
    if (std::u16string(units, units + item.length) != expected[i].word) {
      return at + ": not the word of the UTF-8 record's item in this place";
    }
    if (item.pos != expected[i].pos) return at + ": pos is not the first merged item's";
    if (item.freq != expected[i].freq) return at + ": freq is not the merged items' sum";
    max = std::max(max, item.freq);
  }
  if (ucs2->max_freq != max || ucs2->sum_freq != utf8->sum_freq) {
    return "ucs2 record: max_freq or sum_freq differs from the merged items'";
  }
  return {};
}

// ---------------------------------------------------------------------------
// Comparing two calls
// ---------------------------------------------------------------------------

// What a raw and a word-frequency call of one road gave, in a form that two
// texts can be compared by: return codes, words (as WordKey) with their pos,
// and the record's totals.
struct digest_t {
  int32_t raw_rc = -1;
  std::vector<std::pair<std::string, uint32_t>> raw;  // word, pos
  int32_t freq_rc = -1;
  std::vector<std::pair<std::string, uint32_t>> freq;  // word, freq
  uint32_t max_freq = 0, sum_freq = 0;

  bool operator==(const digest_t &o) const {
    return raw_rc == o.raw_rc && raw == o.raw && freq_rc == o.freq_rc && freq == o.freq &&
           max_freq == o.max_freq && sum_freq == o.sum_freq;
  }
};

inline digest_t Digest(encoding_t out, int32_t raw_rc, const kavri_cwseg_rawword_t *items,
                       uint64_t count, int32_t freq_rc, const kavri_cwseg_wordfreq_list_t *list) {
  digest_t d;
  d.raw_rc = raw_rc;
  for (uint64_t i = 0; raw_rc == 0 && i < count; ++i) {
    d.raw.emplace_back(WordKey(out, items[i].word, items[i].length), items[i].pos);
  }
  d.freq_rc = freq_rc;
  if (freq_rc == 0) {
    for (uint32_t i = 0; i < list->count; ++i) {
      d.freq.emplace_back(WordKey(out, list->items[i].word, list->items[i].length),
                          list->items[i].freq);
    }
    d.max_freq = list->max_freq;
    d.sum_freq = list->sum_freq;
  }
  return d;
}

// The characters above U+FFFF that a UTF-8 word holds.
inline std::vector<uint32_t> SupplementaryOf(const std::string &word) {
  std::vector<uint32_t> found;
  const auto *p = reinterpret_cast<const unsigned char *>(word.data());
  for (size_t i = 0; i + 4 <= word.size(); ++i) {
    if (p[i] < 0xF0 || p[i] > 0xF4 || !IsWellFormedUtf8(p + i, 4)) continue;
    found.push_back((uint32_t{p[i] & 0x07u} << 18) | (uint32_t{p[i + 1] & 0x3Fu} << 12) |
                    (uint32_t{p[i + 2] & 0x3Fu} << 6) | (p[i + 3] & 0x3Fu));
    i += 3;
  }
  return found;
}

// No word of a UCS-2-text call holds a character above U+FFFF that the text,
// as the host gave it (Ucs2Source), does not hold as a pair: joining lines
// never pairs two lone surrogates.
inline std::string CheckSupplementaryFromText(const digest_t &digest, const uint16_t *text,
                                              size_t n) {
  const std::vector<uint16_t> source = Ucs2Source(text, n);
  std::set<uint32_t> held;
  for (size_t i = 0; i + 1 < source.size(); ++i) {
    if ((source[i] & 0xFC00u) == 0xD800u && (source[i + 1] & 0xFC00u) == 0xDC00u) {
      held.insert(0x10000 + ((uint32_t{source[i] & 0x3FFu} << 10) | (source[i + 1] & 0x3FFu)));
      ++i;
    }
  }
  const auto check = [&held](const std::string &word) {
    for (const uint32_t c : SupplementaryOf(word)) {
      if (held.count(c) == 0) return false;
    }
    return true;
  };
  for (const auto &word : digest.raw) {
    if (!check(word.first)) return "raw: a word holds a character above U+FFFF that the text lacks";
  }
  for (const auto &word : digest.freq) {
    if (!check(word.first)) return "freq: a word holds a character above U+FFFF that the text lacks";
  }
  return {};
}

// Where a text is cut at its first NUL (a NUL byte of UTF-8 text, a 0 unit of
// UCS-2 text): the number of units before it, or n when there is none.
inline size_t FirstNul(encoding_t in, const void *text, size_t n) {
  if (in == encoding_t::utf8) {
    const char *bytes = static_cast<const char *>(text);
    return static_cast<size_t>(std::find(bytes, bytes + n, '\0') - bytes);
  }
  const uint16_t *units = static_cast<const uint16_t *>(text);
  return static_cast<size_t>(std::find(units, units + n, uint16_t{0}) - units);
}

}  // namespace kavri_hardening

#endif  // KAVRI_HARDENING_RESULT_INVARIANTS_H
