// friso's segmentation rules over the compiled lexicon.
//
// friso's routines share the state of the character they read last (its
// byte count, its value and its text) and several of them read that state
// after a later read found nothing: at the end of the text a look-ahead
// leaves the previous character in place, and the first letter of a word
// that follows Chinese is folded by the value of whatever character was read
// last.  The segmenter therefore keeps that same state and makes the same
// reads in the same order; only the look-ups differ (trie walks instead of a
// hash of every prefix) and nothing is allocated.
#include "kavri_cwseg_fast_segmenter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kavri_fast {
namespace {

// ---------------------------------------------------------------------------
// Character values and classes, as friso computes them
// ---------------------------------------------------------------------------

// friso's value of a character from its first three bytes (bytes past the
// text are its terminator's NULs); 0 for characters of four or more bytes.
inline uint32_t CharValue(unsigned n, unsigned c0, unsigned c1, unsigned c2) noexcept {
  switch (n) {
    case 1:
      return c0;
    case 2:
      return (((c0 >> 2) & 0x07u) << 8) | (((c0 << 6) + (c1 & 0x3Fu)) & 0xFFu);
    case 3:
      return ((((c0 << 4) + ((c1 >> 2) & 0x0Fu)) & 0xFFu) << 8) |
             (((c1 << 6) + (c2 & 0x3Fu)) & 0xFFu);
    default:
      return 0;
  }
}

// LeadBytes without its loop: the leading one bits of the byte, one for ASCII.
inline unsigned CharBytes(unsigned char lead) noexcept {
  return static_cast<unsigned>(__builtin_clz(~(static_cast<unsigned>(lead) << 24))) + (lead < 0x80);
}

// UTF-8 of a value as friso writes a converted character: the bytes and
// their count, at most six.
size_t EncodeValue(uint32_t u, unsigned char *out) noexcept {
  if (u <= 0x7F) {
    out[0] = static_cast<unsigned char>(u);
    return u == 0 ? 0 : 1;  // a NUL ends friso's buffer
  }
  size_t n;
  unsigned char lead;
  if (u <= 0x7FF) {
    n = 2, lead = 0xC0;
  } else if (u <= 0xFFFF) {
    n = 3, lead = 0xE0;
  } else if (u <= 0x1FFFFF) {
    n = 4, lead = 0xF0;
  } else if (u <= 0x3FFFFFF) {
    n = 5, lead = 0xF8;
  } else if (u <= 0x7FFFFFFF) {
    n = 6, lead = 0xFC;
  } else {
    return 0;
  }
  for (size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<unsigned char>((u & 0x3F) | 0x80);
    u >>= 6;
  }
  out[0] = static_cast<unsigned char>(u | lead);
  return n;
}

inline bool IsCjk(uint32_t u) noexcept {
  return (u >= 0x4E00 && u <= 0x9FBF) || (u >= 0x2E80 && u <= 0x2EFF) ||
         (u >= 0x2F00 && u <= 0x2FDF) || (u >= 0x31C0 && u <= 0x31EF) ||
         (u >= 0x3300 && u <= 0x33FF) || (u >= 0x4DC0 && u <= 0x4DFF) ||
         (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F);
}
inline bool IsBlank(uint32_t u) noexcept { return u == 32 || u == 12288; }
inline bool IsHalfWidth(uint32_t u) noexcept { return u >= 32 && u <= 126; }
inline bool IsFullWidthAlnum(uint32_t u) noexcept {
  return (u >= 65296 && u <= 65305) || (u >= 65313 && u <= 65338) || (u >= 65345 && u <= 65370);
}
inline bool IsUpper(uint32_t u) noexcept {
  if (u > 65280) u -= 65248;
  return u >= 65 && u <= 90;
}
inline bool IsEnPunctuation(uint32_t u) noexcept {
  return (u > 32 && u < 48) || (u > 57 && u < 65) || (u > 90 && u < 97) || (u > 122 && u < 127);
}
inline bool IsCnPunctuation(uint32_t u) noexcept {
  return (u > 65280 && u < 65296) || (u > 65305 && u < 65312) || (u > 65338 && u < 65345) ||
         (u > 65370 && u < 65382) || (u >= 12289 && u <= 12319);
}
// The same test on one byte of a word, which friso widens from a signed char.
inline bool IsEnPunctuationByte(unsigned char c) noexcept { return c < 0x80 && IsEnPunctuation(c); }

enum class latin_class_t { kUnknown, kBlank, kDigit, kLetter, kPunctuation };
inline latin_class_t LatinClass(uint32_t u) noexcept {
  if (u > 126 || u < 32) return latin_class_t::kUnknown;
  if (u == 32) return latin_class_t::kBlank;
  if (u >= 48 && u <= 57) return latin_class_t::kDigit;
  if ((u >= 65 && u <= 90) || (u >= 97 && u <= 122)) return latin_class_t::kLetter;
  return latin_class_t::kPunctuation;
}

// Steps `i` over the digit at s[i], an ASCII or a full-width one, as
// friso's string tests read it; false when the character there is none.
bool StepOverDigit(const unsigned char *s, size_t size, size_t &i) noexcept {
  if (s[i] < 0x80) {
    if (s[i] < '0' || s[i] > '9') return false;
    ++i;
    return true;
  }
  const unsigned n = CharBytes(s[i]);
  const unsigned c1 = i + 1 < size ? s[i + 1] : 0;
  const unsigned c2 = i + 2 < size ? s[i + 2] : 0;
  const uint32_t u = CharValue(n, s[i], c1, c2);
  if (u < 65296 || u > 65305) return false;
  i += n;
  return true;
}

// friso's numeric-string test: ASCII digits, or full-width digits.
bool IsNumericString(const unsigned char *s, size_t size) noexcept {
  for (size_t i = 0; i < size;) {
    if (!StepOverDigit(s, size, i)) return false;
  }
  return true;
}

// friso's decimal-string test: no '.' first or last, exactly one '.' after
// the first byte, and digits (ASCII or full-width) for the rest after it;
// the first byte itself is not tested.
bool IsDecimalString(const unsigned char *s, size_t size) noexcept {
  if (s[0] == '.' || s[size - 1] == '.') return false;
  unsigned points = 0;
  for (size_t i = 1; i < size;) {
    if (s[i] == '.') {
      ++points;
      ++i;
    } else if (!StepOverDigit(s, size, i)) {
      return false;
    }
  }
  return points == 1;
}

// ---------------------------------------------------------------------------
// The segmenter of one text
// ---------------------------------------------------------------------------

// A word as a routine of friso returns it: the text its look-ups use
// (`size` bytes), and the length byte its token takes.
struct word_t {
  const unsigned char *text = nullptr;
  size_t size = 0;
  uint8_t length = 0;
};

// A latin word that friso builds in its own buffer.
constexpr size_t kLatinCapacity = 128;
// friso stops a latin word before it reaches this many bytes of the text.
constexpr uint32_t kHitsWordLength = 64;

class segmenter_t {
 public:
  segmenter_t(const compiled_t &compiled, const char *text, size_t length, sink_t &sink)
      : c_(compiled),
        s_(compiled.settings),
        sink_(sink),
        text_(reinterpret_cast<const unsigned char *>(text)),
        length_(static_cast<uint32_t>(length)),
        length_bits_(compiled.settings.max_len >= 32
                         ? UINT32_MAX
                         : (uint32_t{1} << compiled.settings.max_len) - 1) {
    // Only the slots of positions within the text are ever read.
    std::memset(tags_, 0, std::min<uint32_t>(length_, kMemoSlots) * sizeof tags_[0]);
  }

  void Run();

 private:
  struct latin_t {
    word_t word;
    bool secondary = false;  // friso's mask that starts the secondary split
  };
  // The words that one match found, in friso's order, with their length
  // bytes beside them so that the chunk rules need not read the entries.
  // A word found in the text is the text it matched, and its length byte is
  // friso's strlen of it (the trie holds no other), so the lengths are the
  // bytes matched.
  struct match_t {
    const entry_t *const *entries;
    const uint8_t *lengths;
    unsigned count;
  };

  // A character as friso's read takes it: its text, the bytes its lead
  // counts, the bytes of them within the text, and its value.
  struct char_t {
    const unsigned char *text;
    unsigned bytes, size;
    uint32_t unicode;
  };
  // The character at `at`, within the text.
  char_t CharAt(uint32_t at) const noexcept {
    const unsigned char *p = text_ + at;
    const unsigned n = CharBytes(p[0]);
    const uint32_t left = length_ - at;
    const unsigned size = n < left ? n : left;
    return {p, n, size, CharValue(n, p[0], size > 1 ? p[1] : 0, size > 2 ? p[2] : 0)};
  }
  void Take(const char_t &c) noexcept {
    bytes_ = c.bytes;
    buf_ = c.text;
    buf_size_ = c.size;
    unicode_ = c.unicode;
  }
  // Reads the character at `at` into the shared state, as friso's
  // utf8_next_word: nothing at or past the end (the state stays), otherwise
  // its byte count, value and text, and `at` moves past it.
  unsigned Read(uint32_t &at) noexcept {
    if (at >= length_) return 0;
    Take(CharAt(at));
    deferred_ = false;
    at += bytes_;
    return bytes_;
  }
  // friso's `task->bytes = readNextWord(...)`: the count also when zero.
  unsigned ReadCounted(uint32_t &at) noexcept {
    bytes_ = Read(at);
    return bytes_;
  }
  // friso's folding of the current character to half width and lower case.
  void FoldFullWidth(bool &convert) noexcept {
    if (IsFullWidthAlnum(unicode_)) {
      unicode_ -= 65248;
      convert = true;
    }
  }
  void FoldUpper(bool &convert) noexcept {
    if (IsUpper(unicode_)) {
      unicode_ += 32;
      convert = true;
    }
  }
  void ApplyFold(bool &convert) noexcept {
    if (!convert) return;
    buf_size_ = static_cast<unsigned>(EncodeValue(unicode_, conv_));
    buf_ = conv_;
    convert = false;
  }

  bool IsStopword(const unsigned char *text, size_t size) const noexcept {
    return c_.stopwords.FindEntry(text, size) != nullptr;
  }
  void Emit(const unsigned char *text, size_t size, uint8_t length, uint32_t start, uint32_t end) {
    sink_.Word(text, size < length ? size : length, length, start, end - start);
  }
  void Emit(const word_t &word, uint32_t start, uint32_t end) {
    Emit(word.text, word.size, word.length, start, end);
  }
  // The character read last, at idx_, is the word.
  void EmitRead(const unsigned char *text, size_t size) {
    Emit(text, size, static_cast<uint8_t>(bytes_), idx_ - bytes_, idx_);
  }

  // The node of the character `text` (`size` bytes) when a word of the
  // lexicon is that character alone, otherwise kNone.
  uint32_t WordNode(const unsigned char *text, unsigned size) const noexcept {
    const uint32_t node = c_.cjk_words.Child(trie_t::kRoot, text, size);
    return node != trie_t::kNone && c_.cjk_words.Entry(node) != nullptr ? node : trie_t::kNone;
  }

  // Within the chunks of one token, the reads' state is kept as where its
  // character lies, and taken from the text only when something reads it.
  void Defer(uint32_t at, bool zero_bytes) noexcept {
    deferred_ = true;
    deferred_at_ = at;
    deferred_zero_ = zero_bytes;
  }
  // A read that found the end: the count is 0, the rest stays.
  void ZeroBytes() noexcept {
    if (deferred_) {
      deferred_zero_ = true;
    } else {
      bytes_ = 0;
    }
  }
  void Settle() noexcept {
    if (!deferred_) return;
    Take(CharAt(deferred_at_));
    if (deferred_zero_) bytes_ = 0;
    deferred_ = false;
  }
  // The run of Chinese characters found last is read ahead once: each
  // character's id and its node as a word alone, which the matches and
  // probes of every position near it would otherwise look up again, and the
  // first steps of its match.  Read ahead, the look-ups of neighbouring
  // characters do not wait on one another: a search in a run of children
  // is a chain of dependent loads, and a match's walk waits on each.
  struct run_char_t {
    uint32_t id;      // in the words' trie, 0 when no key holds it
    uint32_t word;    // its node when it is a word alone, otherwise kNone
    uint32_t pair;    // the child of `word` by the next character, or kNone
    uint32_t triple;  // the child of `pair` by the one after, or kNone
    // Bit l - 1 when the l characters from here are a word, for l up to 3
    // as the read finds them; longer ones once `walked`.
    uint32_t words;
    uint32_t walked;
  };
  static constexpr uint32_t kNotInRun = UINT32_MAX;
  // The index in the run of the character at `at`, reading the run up to
  // it, or kNotInRun when it is none of the run's characters.
  uint32_t RunIndex(uint32_t at) noexcept {
    if (at < run_start_) return kNotInRun;
    const uint32_t offset = at - run_start_;
    const uint32_t k = offset / 3;  // Chinese characters are 3 bytes
    if (k * 3 != offset || k + kRunSlots <= run_known_) return kNotInRun;
    if (k >= run_known_) ReadRun(k);
    return k < run_known_ ? k : kNotInRun;
  }
  // RunIndex of `at`, a Chinese character, starting a run there when it is
  // none of the run's.
  uint32_t RunIndexOrStart(uint32_t at) noexcept {
    const uint32_t k = RunIndex(at);
    if (k != kNotInRun) return k;
    run_start_ = at;
    run_known_ = 0;
    run_ended_ = false;
    ReadRun(0);
    return 0;
  }
  const run_char_t &RunChar(uint32_t k) const noexcept { return run_chars_[k % kRunSlots]; }
  void ReadRun(uint32_t k) noexcept;
  uint32_t FirstNode(uint32_t start);
  // The words of the match of the run's character `k`, a word alone, as
  // bits: bit l - 1 when the l characters from there are a word.  Asked only
  // when the run is known to max_len characters past `k` or to its end, so
  // that the match is MatchNew's.
  uint32_t RunWords(uint32_t k) noexcept {
    const run_char_t &c = RunChar(k);
    if (c.triple == trie_t::kNone || s_.max_len <= 3 || c.walked) return c.words & length_bits_;
    return WalkRunWords(k);
  }
  uint32_t WalkRunWords(uint32_t k) noexcept;
  bool ComplexInRun(uint32_t start, unsigned &chosen);
  uint32_t KeepProbe(uint32_t start, uint32_t node) noexcept;
  unsigned NextComplexCjk(uint32_t first_node);
  unsigned NextSimpleCjk(uint32_t first_node);
  unsigned KeptCjk(uint32_t start, unsigned length) const noexcept;
  // friso's get_next_match: the entries of the character at `start` (node,
  // just read; `at` is past it) and of each longer run of Chinese
  // characters from there, up to max_len in all, for the word at `level` (0
  // to 2) of a chunk.  Its result and the reading state it leaves depend on
  // the position alone (but for a first read that finds the end, which
  // keeps the state before it), so the recent ones are kept: the complex
  // rules match the same positions over and over.  The result stays valid
  // until the next match at the same level.
  match_t Match(uint32_t start, uint32_t node, uint32_t at, unsigned level) {
    if (start >= length_) return MatchPastEnd(node, level);
    const uint32_t slot = start % kMemoSlots;
    if (tags_[slot].match != start + 1) return MatchNew(start, node, at, slot);
    const memo_t &memo = memo_[slot];
    LeaveState(memo);
    return {found_ + slot * s_.max_len, found_lengths_ + slot * s_.max_len, memo.count};
  }
  match_t MatchNew(uint32_t start, uint32_t node, uint32_t at, uint32_t slot);
  match_t MatchPastEnd(uint32_t node, unsigned level);
  // friso's look at the character at `start` before a second or third
  // match: it reads the character (past the end nothing is read and the
  // state stays) and goes on when the character, as the state then holds
  // it, is a Chinese character of the lexicon.  Its node, or kNone; `at` is
  // past it.  Within the text the answer and the state depend on the
  // position alone, so they are kept with the position's match.
  uint32_t Probe(uint32_t start, uint32_t &at) {
    const uint32_t slot = start % kMemoSlots;
    if (start >= length_ || tags_[slot].probe != start + 1) return ProbeNew(start, at);
    Defer(start, false);
    at = start + CharBytes(text_[start]);
    return memo_[slot].probe_node;
  }
  uint32_t ProbeNew(uint32_t start, uint32_t &at);
  void NextLatin(latin_t &out, unsigned char *sb);
  void SecondarySplit(const word_t &word, uint32_t start);

  void CjkToken();
  void LatinToken();

  // What is remembered of the character at tag - 1: Probe's answer and the
  // state it leaves, and the state that its match leaves (its words are in
  // found_).  Validity is kept apart, in tags_, so that a new segmenter
  // clears a small array rather than touching every slot.
  struct memo_t {
    enum : uint8_t { kNoRead, kEndRead, kRead };
    uint32_t probe_node;
    uint32_t state_at;  // where the character of the state a match leaves lies
    uint8_t count, reads;
    bool zero_bytes;  // its last read found the end
  };
  void LeaveState(const memo_t &memo) noexcept {
    if (memo.reads == memo_t::kEndRead) {
      ZeroBytes();
    } else if (memo.reads == memo_t::kRead) {
      Defer(memo.state_at, memo.zero_bytes);
    }
  }
  struct memo_tags_t {
    uint32_t match;  // the match of the character at match - 1 is kept
    uint32_t probe;  // Probe's answer for the character at probe - 1
  };
  // More than the bytes of the longest chunk (3 words of kMaxLen characters
  // of 3 bytes) before its third word: the three matches of a chunk never
  // share a slot.
  static constexpr unsigned kMemoSlots = 256;
  static_assert(2 * kMaxLen * 3 < kMemoSlots, "a chunk's matches share a slot");

  const compiled_t &c_;
  const settings_t &s_;
  sink_t &sink_;
  const unsigned char *text_;
  uint32_t length_;
  uint32_t idx_ = 0;
  uint32_t length_bits_;  // bits 0 to max_len - 1: the words a match may hold

  // friso's task state of the character read last.
  unsigned bytes_ = 0;
  uint32_t unicode_ = 0;
  const unsigned char *buf_ = nullptr;
  unsigned buf_size_ = 0;
  unsigned char conv_[8] = {};
  bool secondary_ = false;
  bool deferred_ = false;  // the state is the character at deferred_at_
  bool deferred_zero_ = false;
  uint32_t deferred_at_ = 0;
  // The run of Chinese characters found last: run_known_ of them from
  // run_start_ are read, and run_ended_ when the one after them is none.
  // A chunk reads at most 3 * kMaxLen characters from its first, and the
  // run is read ahead by at most kRunBlock more, so a ring holds them.
  static constexpr uint32_t kRunSlots = 256, kRunBlock = 64;
  static_assert(3 * kMaxLen + kRunBlock < kRunSlots, "a chunk's characters share a slot");
  uint32_t run_start_ = 0, run_known_ = 0;
  bool run_ended_ = true;
  run_char_t run_chars_[kRunSlots];
  memo_tags_t tags_[kMemoSlots];  // cleared for the positions of the text
  memo_t memo_[kMemoSlots];       // read only where tags_ says so
  // A slot's words, max_len of them from slot * max_len.
  const entry_t *found_[kMemoSlots * kMaxLen];
  uint8_t found_lengths_[kMemoSlots * kMaxLen];
  // The words of a match past the end, which is not kept, by its place in
  // the chunk.
  const entry_t *scratch_[3][kMaxLen];
  uint8_t scratch_lengths_[3][kMaxLen];
};

// Match past the end, where the character is the one read last before, not
// the position's: such a match is not kept.  Its first read finds the end.
//
// No text reaches it (the engine-difference tests never do); it is kept
// because it is friso's, and because the argument rests on the order of the
// chunks' reads, which a change there could break.  A look past the end
// follows a word that ends the text, in a run that ends the text.  The read
// before the look is either a look that found no word (its state a
// character that is none, or unchanged when it was past the end too), or a
// match, whose reads find the end unless max_len characters lie from its
// start to the end.  A look past the end directly after a match comes after
// a second match whose only word, its first character, ends the text, or
// after a third match, or the ones of a shorter first or second word, all
// of which start later than the word that ends the text: fewer than max_len
// characters before the end.  So the state is none or no word, and the look
// finds nothing.
segmenter_t::match_t segmenter_t::MatchPastEnd(uint32_t node, unsigned level) {
  const entry_t *entry = c_.cjk_words.Entry(node);
  scratch_[level][0] = entry;
  scratch_lengths_[level][0] = entry->length;
  if (s_.max_len > 1) ZeroBytes();
  return {scratch_[level], scratch_lengths_[level], 1};
}

// Match of the character at `start`, within the text, kept in `slot`.
segmenter_t::match_t segmenter_t::MatchNew(uint32_t start, uint32_t node, uint32_t at,
                                           uint32_t slot) {
  memo_t &memo = memo_[slot];
  memo.zero_bytes = false;
  const entry_t **entries = found_ + slot * s_.max_len;
  uint8_t *lengths = found_lengths_ + slot * s_.max_len;
  const entry_t *entry = c_.cjk_words.Entry(node);
  entries[0] = entry;
  unsigned count = 1;
  uint8_t reads = memo_t::kNoRead;
  const unsigned reads_max = s_.max_len - 1;
  // The reads go on over the Chinese characters after `start`, up to
  // max_len in all, and end with the first other character or the end;
  // only the walk of the trie stops where no key goes on.  So the walk
  // needs no reads, and the state they leave is that of the last one.
  const uint32_t k = RunIndexOrStart(start);
  if (run_known_ <= k + reads_max) ReadRun(k + reads_max);
  // The characters after `start` in its run, as many as the reads take.
  const unsigned after = run_known_ - 1 - k;
  const unsigned in_run = !run_ended_ || after > reads_max ? reads_max : after;
  const uint32_t run_end = run_start_ + 3 * run_known_;  // when in_run < reads_max
  auto matched = [&](uint32_t end) {
    return static_cast<uint8_t>((end < length_ ? end : length_) - start);
  };
  lengths[0] = matched(at);
  for (unsigned t = 1; t <= in_run; ++t) {
    const uint32_t p = start + 3 * t;
    node = t == 1   ? RunChar(k).pair
           : t == 2 ? RunChar(k).triple
                    : c_.cjk_words.ChildOf(node, RunChar(k + t).id);
    if (node == trie_t::kNone) break;
    if ((entry = c_.cjk_words.Entry(node)) != nullptr) {
      entries[count] = entry;
      lengths[count++] = matched(p + 3);
    }
  }
  if (reads_max > 0) {
    reads = memo_t::kRead;
    if (in_run >= reads_max) {
      memo.state_at = start + 3 * reads_max;
    } else if (run_end < length_) {
      memo.state_at = run_end;  // the character that ends the run
    } else if (in_run > 0) {
      // The read after the run's last character finds the end.
      memo.state_at = run_end - 3;
      memo.zero_bytes = true;
    } else {
      reads = memo_t::kEndRead;
    }
  }
  tags_[slot].match = start + 1;
  memo.count = static_cast<uint8_t>(count);
  memo.reads = reads;
  LeaveState(memo);
  return {entries, lengths, count};
}

// Reads the run on to its character `k` and up to kRunBlock more, or to
// its end: the first character that is none, or the end of the text.  Every
// Chinese character takes 3 bytes (a shorter or longer lead gives a value
// below U+0800 or 0); the last may be cut by the end.  Each character read
// takes the matches of the two before it a step further, so one pass of
// the loop holds two searches and the character's own look-up, none of
// which waits on another.
void segmenter_t::ReadRun(uint32_t k) noexcept {
  const trie_t &words = c_.cjk_words;
  const unsigned char *const text = text_;
  const uint32_t length = length_;
  uint32_t known = run_known_;
  const uint32_t stop = k + kRunBlock;
  bool ended = run_ended_;
  for (uint32_t at = run_start_ + 3 * known; !ended && known <= stop; at += 3, ++known) {
    uint32_t id;
    if (at + 3 <= length && trie_t::IsThreeBytes(text[at], text[at + 1], text[at + 2])) {
      // A well-formed character's value is its code point.
      const uint32_t code = trie_t::ThreeByteCode(text[at], text[at + 1], text[at + 2]);
      ended = !IsCjk(code);
      if (ended) break;
      id = words.ThreeByteId(text + at, code);
    } else {
      const char_t c = at < length ? CharAt(at) : char_t{};
      ended = at >= length || !IsCjk(c.unicode);
      if (ended) break;
      id = words.CharId(c.text, c.size);
    }
    const uint32_t node = words.ChildOf(trie_t::kRoot, id);
    const bool word = node != trie_t::kNone && words.HasEntry(node);
    run_chars_[known % kRunSlots] = {
        id, word ? node : trie_t::kNone, trie_t::kNone, trie_t::kNone, word ? 1u : 0u, 0};
    // This character takes the two before it a step further.
    if (known > 0) {
      run_char_t &before = run_chars_[(known - 1) % kRunSlots];
      if (before.word != trie_t::kNone) {
        before.pair = words.Descend(before.word, id);
        if (before.pair != trie_t::kNone && words.HasEntry(before.pair)) before.words |= 2;
      }
    }
    if (known > 1) {
      run_char_t &before = run_chars_[(known - 2) % kRunSlots];
      if (before.pair != trie_t::kNone) {
        before.triple = words.Descend(before.pair, id);
        if (before.triple != trie_t::kNone && words.HasEntry(before.triple)) before.words |= 4;
      }
    }
  }
  run_known_ = known;
  run_ended_ = ended;
}

// Keeps `node` as the answer of Probe for the character at `start`, just
// read, and returns it.
uint32_t segmenter_t::KeepProbe(uint32_t start, uint32_t node) noexcept {
  const uint32_t slot = start % kMemoSlots;
  tags_[slot].probe = start + 1;
  memo_[slot].probe_node = node;
  return node;
}

// Probe of a position not yet probed, or past the end.
uint32_t segmenter_t::ProbeNew(uint32_t start, uint32_t &at) {
  at = start;
  if (start >= length_) {
    Settle();
    return bytes_ != 0 && IsCjk(unicode_) ? WordNode(buf_, buf_size_) : trie_t::kNone;
  }
  Defer(start, false);
  const uint32_t k = RunIndex(start);
  if (k != kNotInRun) {
    at = start + 3;
    return KeepProbe(start, RunChar(k).word);
  }
  const char_t c = CharAt(start);
  at = start + c.bytes;
  return KeepProbe(start, IsCjk(c.unicode) ? WordNode(c.text, c.size) : trie_t::kNone);
}

// The node of the Chinese character at `start`, just read, when it is a
// word of the lexicon, otherwise kNone: Probe's answer, which the chunks
// before it usually found already.
uint32_t segmenter_t::FirstNode(uint32_t start) {
  if (s_.simple_mode) return WordNode(buf_, buf_size_);  // simple mode never probes
  const uint32_t slot = start % kMemoSlots;
  if (tags_[slot].probe == start + 1) return memo_[slot].probe_node;
  return KeepProbe(start, RunChar(RunIndexOrStart(start)).word);
}

// A chunk of one to three words and the mmseg rules of it, computed as
// friso computes them, in float, each when first asked.
struct chunk_t {
  const entry_t *entries[3];
  uint8_t lengths[3];
  unsigned count = 0;
  uint32_t length = 0;
  bool have_avl = false, have_var = false, have_mdf = false;
  float avl = 0, var = 0, mdf = 0;

  void Take(const entry_t *const *words, const uint8_t *sizes, unsigned words_count,
            uint32_t total) noexcept {
    for (unsigned i = 0; i < 3; ++i) {
      entries[i] = words[i];
      lengths[i] = sizes[i];
    }
    count = words_count;
    length = total;
    have_avl = have_var = have_mdf = false;
  }
  float Avl() noexcept {
    if (!have_avl) {
      avl = static_cast<float>(length) / static_cast<float>(count);
      have_avl = true;
    }
    return avl;
  }
  float Var() noexcept {
    if (!have_var) {
      const float mean = Avl();
      float sum = 0;
      for (unsigned i = 0; i < count; ++i) {
        const float d = static_cast<float>(lengths[i]) - mean;
        sum += d * d;
      }
      var = sum / static_cast<float>(count);
      have_var = true;
    }
    return var;
  }
  float Mdf() noexcept {
    if (!have_mdf) {
      float sum = 0;
      for (unsigned i = 0; i < count; ++i) {
        if (lengths[i] == 3 || lengths[i] == 2) sum += entries[i]->log_frequency;
      }
      mdf = sum;
      have_mdf = true;
    }
    return mdf;
  }
};

// Whether `a` wins over `b`, the earlier chunk of the same length, by the
// other three rules in turn: friso keeps the chunks that are best by each
// rule, then the first.
bool Beats(chunk_t &a, chunk_t &b) noexcept {
  // Of the same length, the chunk of fewer words has the greater average
  // (length / 1, 2 or 3 in float never round to the same value).
  if (a.count != b.count) return a.count < b.count;
  if (a.Var() != b.Var()) return a.Var() < b.Var();
  const float am = a.Mdf(), bm = b.Mdf();
  return am > bm;
}

// A chunk inside a run, for ComplexInRun: its words' first characters and
// lengths in characters.  Every word there is 3 bytes a character, so the
// average that Var subtracts, 3 * total / count for a count of 1, 2 or 3,
// is exact in float, and so is each square and their sum; Var's division
// by the count then keeps their order.  Of chunks of one length and count,
// the one of the smaller variance is the one of the smaller sum of squared
// lengths.
struct run_chunk_t {
  uint32_t count, total, squares;
  uint32_t at[3], chars[3];
  float mdf;
  bool have_mdf;
};

// The word of `length` bytes at `start`, or 0 when it is a stopword to drop.
unsigned segmenter_t::KeptCjk(uint32_t start, unsigned length) const noexcept {
  return s_.clr_stw && IsStopword(text_ + start, length) ? 0 : length;
}

// RunWords of a character whose match goes on past three characters: the
// walk on from its third step, kept with the character.
uint32_t segmenter_t::WalkRunWords(uint32_t k) noexcept {
  run_char_t &c = run_chars_[k % kRunSlots];
  const trie_t &words = c_.cjk_words;
  const uint32_t after = run_known_ - 1 - k;
  const uint32_t limit = s_.max_len - 1 < after ? s_.max_len - 1 : after;
  uint32_t bits = c.words;
  uint32_t node = c.triple;
  for (uint32_t t = 3; t <= limit; ++t) {
    node = words.Descend(node, RunChar(k + t).id);
    if (node == trie_t::kNone) break;
    if (words.HasEntry(node)) bits |= uint32_t{1} << t;
  }
  c.words = bits;
  c.walked = 1;
  return bits & length_bits_;
}

// NextComplexCjk's chunks for the character at `start`, the run's, when
// every position they read lies in the run (or is the character that ends
// it, within the text): then each match is its bits of RunWords, each probe
// the run's word node, and the reading state that the chunks leave is the
// one of the last read in friso's order, settled once.  `chosen` is the
// length of the first word; false, with nothing changed, when the chunks
// reach past what the run holds (the end of the text, a character cut).
bool segmenter_t::ComplexInRun(uint32_t start, unsigned &chosen) {
  if (s_.max_len < 2) return false;
  const uint32_t k = RunIndex(start);
  if (k == kNotInRun) return false;
  // The third word starts at most 2 * max_len characters on, and its match
  // reads max_len characters.
  const uint32_t reach = k + 3 * s_.max_len;
  if (!run_ended_ && run_known_ <= reach) ReadRun(reach);
  const uint32_t n = run_known_;
  const uint32_t run_end = run_start_ + 3 * n;
  if (run_end > length_ || (n <= reach && (!run_ended_ || run_end == length_))) return false;

  const trie_t &words = c_.cjk_words;
  const uint32_t reads = s_.max_len - 1;
  // Where a match's reads leave the state, as a run index (n: the
  // character that ends the run).
  auto match_state = [&](uint32_t q) { return q + reads < n ? q + reads : n; };
  auto word_node = [&](uint32_t q) { return q < n ? RunChar(q).word : trie_t::kNone; };

  const uint32_t first = RunWords(k);
  uint32_t state = match_state(k);
  uint32_t best_chars = 1;
  if ((first & (first - 1)) != 0) {
    run_chunk_t best{};
    bool have_best = false;
    uint32_t at[3] = {k, 0, 0}, chars[3] = {};
    // Rule 4's sum, in float in the order of the words, as chunk_t's.
    auto mdf = [&](unsigned count, const uint32_t *ats, const uint32_t *lengths) {
      float sum = 0;
      for (unsigned i = 0; i < count; ++i) {
        if (lengths[i] == 1) sum += words.EntryAt(RunChar(ats[i]).word)->log_frequency;
      }
      return sum;
    };
    // The chunk of the words in `at` and `chars` against the best: rule 1
    // on the length, rule 2 as in Beats, rule 3 as the squares, rule 4 as
    // chunk_t's.  The best is written field by field: a copy of a whole
    // chunk just written would wait on its stores.
    auto consider = [&](unsigned count) {
      uint32_t total = 0, squares = 0;
      for (unsigned i = 0; i < count; ++i) {
        total += chars[i];
        squares += chars[i] * chars[i];
      }
      float candidate_mdf = 0;
      bool have_mdf = false;
      if (have_best && total <= best.total) {
        if (total < best.total) return;
        if (count != best.count) {
          if (count > best.count) return;
        } else if (squares != best.squares) {
          if (squares > best.squares) return;
        } else {
          if (!best.have_mdf) {
            best.mdf = mdf(best.count, best.at, best.chars);
            best.have_mdf = true;
          }
          candidate_mdf = mdf(count, at, chars);
          if (!(candidate_mdf > best.mdf)) return;
          have_mdf = true;
        }
      }
      best.count = count;
      best.total = total;
      best.squares = squares;
      for (unsigned i = 0; i < 3; ++i) {
        best.at[i] = at[i];
        best.chars[i] = chars[i];
      }
      best.mdf = candidate_mdf;
      best.have_mdf = have_mdf;
      best_chars = chars[0];
      have_best = true;
    };
    for (uint32_t m1 = first; m1 != 0; m1 &= m1 - 1) {
      chars[0] = static_cast<uint32_t>(__builtin_ctz(m1)) + 1;
      const uint32_t k2 = at[1] = k + chars[0];
      state = k2;
      if (word_node(k2) == trie_t::kNone) {
        consider(1);
        continue;
      }
      const uint32_t second = RunWords(k2);
      state = match_state(k2);
      for (uint32_t m2 = second; m2 != 0; m2 &= m2 - 1) {
        chars[1] = static_cast<uint32_t>(__builtin_ctz(m2)) + 1;
        const uint32_t k3 = at[2] = k2 + chars[1];
        state = k3;
        if (word_node(k3) == trie_t::kNone) {
          consider(2);
          continue;
        }
        // Of a match's words only the longest can win rule 1.
        chars[2] = 32 - static_cast<uint32_t>(__builtin_clz(RunWords(k3)));
        state = match_state(k3);
        consider(3);
      }
    }
  }
  chosen = 3 * best_chars;
  idx_ = start + chosen;
  Defer(run_start_ + 3 * state, false);
  return true;
}

// friso's next_complex_cjk, for the Chinese character just read, whose
// node `first_node` holds a word: the length of the word (idx_ is past it),
// 0 when it is a stopword to drop.
unsigned segmenter_t::NextComplexCjk(uint32_t first_node) {
  const uint32_t start = idx_ - bytes_;
  // The state stays deferred: the next read replaces it, and only a latin
  // word right after the token reads it first.
  unsigned in_run = 0;
  if (ComplexInRun(start, in_run)) return KeptCjk(start, in_run);
  const match_t first = Match(start, first_node, idx_, 0);

  unsigned chosen = first.lengths[0];
  if (first.count > 1) {
    chunk_t chunks[2];
    chunk_t *best = &chunks[0], *next = &chunks[1];
    bool have_best = false;
    const entry_t *words[3] = {};
    uint8_t lengths[3] = {};
    // Rule 1 first, on the lengths alone: a shorter chunk never wins, a
    // longer one always does.
    auto consider = [&](unsigned count, uint32_t length) {
      if (have_best && length < best->length) return;
      next->Take(words, lengths, count, length);
      if (have_best && length == best->length && !Beats(*next, *best)) return;
      std::swap(best, next);
      have_best = true;
    };

    for (unsigned x = 0; x < first.count; ++x) {
      words[0] = first.entries[x];
      lengths[0] = first.lengths[x];
      const uint32_t start2 = start + first.lengths[x];
      uint32_t at2;
      const uint32_t node2 = Probe(start2, at2);
      if (node2 == trie_t::kNone) {
        consider(1, first.lengths[x]);
        continue;
      }
      const match_t second = Match(start2, node2, at2, 1);
      for (unsigned y = 0; y < second.count; ++y) {
        words[1] = second.entries[y];
        lengths[1] = second.lengths[y];
        const uint32_t start3 = start2 + second.lengths[y];
        uint32_t at3;
        const uint32_t node3 = Probe(start3, at3);
        if (node3 == trie_t::kNone) {
          consider(2, start3 - start);
          continue;
        }
        // A match's words grow longer one after the other, so of the
        // chunks that end with one of them only the last can win rule 1.
        const match_t third = Match(start3, node3, at3, 2);
        words[2] = third.entries[third.count - 1];
        lengths[2] = third.lengths[third.count - 1];
        consider(3, start3 - start + lengths[2]);
      }
    }
    chosen = best->lengths[0];
    idx_ = start + chosen;
  }
  Settle();
  return KeptCjk(start, chosen);
}

// friso's next_simple_cjk: the longest lexicon word from the character just
// read, whose node `first_node` holds a word, as NextComplexCjk returns it.
unsigned segmenter_t::NextSimpleCjk(uint32_t first_node) {
  const uint32_t start = idx_ - bytes_;
  uint32_t node = first_node;
  // The first character alone, which stays past its lead's count of bytes
  // even when the end cuts it; a longer word ends within the text.
  uint32_t end = idx_;
  unsigned length = (idx_ < length_ ? idx_ : length_) - start;
  uint32_t at = idx_;
  for (unsigned t = 1; t < s_.max_len && ReadCounted(at) != 0; ++t) {
    if (IsBlank(unicode_) || !IsCjk(unicode_)) break;
    if (node == trie_t::kNone) continue;
    node = c_.cjk_words.Child(node, buf_, buf_size_);
    if (node == trie_t::kNone) continue;
    if (c_.cjk_words.Entry(node) != nullptr) {
      end = at < length_ ? at : length_;
      length = end - start;
    }
  }
  idx_ = end;
  return KeptCjk(start, length);
}

// friso's next_basic_latin, for the character in the shared state (its
// text, count and value as they stand): a word of letters, digits and kept
// punctuation, with a unit, an English-punctuation word or a mixed word of
// the lexicon.  `sb` holds a built word's text.
void segmenter_t::NextLatin(latin_t &out, unsigned char *sb) {
  uint32_t wlen = bytes_;  // bytes of the text taken, starting from the shared count
  uint32_t at = idx_;
  bool convert = false;
  bool blank = false, mixed = false, units = true;
  unsigned types = 1;
  secondary_ = false;

  FoldFullWidth(convert);
  FoldUpper(convert);
  ApplyFold(convert);
  size_t size = buf_size_;
  std::memcpy(sb, buf_, size);
  latin_class_t type = LatinClass(unicode_);

  while (ReadCounted(at) != 0) {
    FoldFullWidth(convert);
    const latin_class_t ctype = LatinClass(unicode_);
    if (ctype == latin_class_t::kBlank) {
      blank = true;
      break;
    }
    if (ctype == latin_class_t::kPunctuation) {
      if (bytes_ > 1) break;
      // strchr also finds the terminator, but a character of the text is never NUL.
      if (std::strchr(s_.kpuncs, static_cast<char>(buf_[0])) == nullptr) break;
    }
    if (ctype == latin_class_t::kUnknown) {
      if (IsCjk(unicode_)) mixed = true;
      break;
    }
    FoldUpper(convert);
    ApplyFold(convert);
    if (wlen + bytes_ >= kHitsWordLength) break;
    std::memcpy(sb + size, buf_, buf_size_);
    size += buf_size_;
    wlen += bytes_;
    idx_ += bytes_;
    if (ctype != type) {
      ++types;
      type = ctype;
    }
  }

  // Trailing English punctuation goes, unless the word with it is an
  // English-punctuation word; '%' stays.
  const entry_t *found = nullptr;
  const trie_t *found_in = &c_.enpun_words;  // the trie that holds `found`
  bool stripped = false;
  while (size > 0 && sb[size - 1] != '%' && IsEnPunctuationByte(sb[size - 1])) {
    if ((found = c_.enpun_words.FindEntry(sb, size)) != nullptr) {
      units = false;
      break;
    }
    --size;
    --wlen;
    --idx_;
    if (!stripped) {
      --types;
      stripped = true;
    }
  }
  const bool split = types > 1 && units;
  auto built = [&]() {
    out.word.text = sb;
    out.word.size = size;
    out.word.length = static_cast<uint8_t>(size);
  };
  // A number followed by a unit of the lexicon takes the unit.
  auto take_unit = [&]() -> bool {
    if (!units || !(IsNumericString(sb, size) || IsDecimalString(sb, size))) return false;
    uint32_t unit_at = idx_;
    if (ReadCounted(unit_at) == 0) return false;
    if (c_.cjk_units.FindEntry(buf_, buf_size_) == nullptr) return false;
    std::memcpy(sb + size, buf_, buf_size_);
    size += buf_size_;
    idx_ += bytes_;
    return true;
  };

  if (blank || idx_ == length_) {
    built();
    out.secondary = secondary_ = split;
    return;
  }
  if (!mixed) {
    const bool unit = take_unit();
    built();
    out.secondary = secondary_ = !unit && split;
    return;
  }

  // Followed by Chinese: a mixed word of the lexicon, up to mix_len more
  // characters up to a blank.
  if (size > 0) {
    uint32_t node = c_.ecm_words.Find(sb, size);
    uint32_t mix_at = idx_;
    for (unsigned t = 0; t < s_.mix_len && ReadCounted(mix_at) != 0; ++t) {
      if (IsBlank(unicode_)) break;
      if (node == trie_t::kNone) continue;
      node = c_.ecm_words.Child(node, buf_, buf_size_);
      if (node == trie_t::kNone) continue;
      if (const entry_t *entry = c_.ecm_words.Entry(node)) {
        found = entry;
        found_in = &c_.ecm_words;
      }
    }
  }
  if (found != nullptr) {
    idx_ += static_cast<uint32_t>(found->length) - static_cast<uint32_t>(size);
    out.word.text = found_in->Key(*found);
    out.word.size = found->size;
    out.word.length = found->length;
    out.secondary = false;
    return;
  }
  const bool unit = take_unit();
  built();
  out.secondary = secondary_ = !unit && split;
}

// friso's en_second_seg: the runs of one byte class within a latin word,
// each of at least st_minl bytes and not a dropped stopword.  The word
// stands at `start`.
void segmenter_t::SecondarySplit(const word_t &word, uint32_t start) {
  const unsigned char *str = word.text;
  const size_t end = word.length;
  latin_class_t type = LatinClass(str[0]);
  size_t run_start = 0, run_size = 1;
  // The text's bytes that gave the word's bytes [from, to): a folded
  // character gave one byte, a character kept as it stands its own bytes
  // one for one (an ill-formed one may fall in two runs).
  auto text_of = [&](size_t from, size_t to, uint32_t &text_from, uint32_t &text_to) {
    size_t at = 0;
    uint32_t p = start;
    text_from = text_to = start;
    while (at < to && p < length_) {
      const unsigned n = std::min<unsigned>(CharBytes(text_[p]), length_ - p);
      uint32_t u = CharValue(n, text_[p], n > 1 ? text_[p + 1] : 0, n > 2 ? text_[p + 2] : 0);
      const bool full_width = IsFullWidthAlnum(u);
      if (full_width) u -= 65248;
      const bool folded = full_width || IsUpper(u);
      const size_t bytes = folded ? 1 : n;
      if (from >= at && from < at + bytes) text_from = folded ? p : p + (from - at);
      if (to > at && to <= at + bytes) text_to = folded ? p + n : p + (to - at);
      at += bytes;
      p += n;
    }
  };
  auto flush = [&]() {
    if (run_size >= s_.st_minl && !(s_.clr_stw && IsStopword(str + run_start, run_size))) {
      uint32_t from = 0, to = 0;
      text_of(run_start, run_start + run_size, from, to);
      Emit(str + run_start, run_size, static_cast<uint8_t>(run_size), from, to);
    }
  };
  for (size_t j = 1; j < end; ++j) {
    const latin_class_t ctype = LatinClass(str[j]);
    if (ctype == latin_class_t::kBlank) {
      type = latin_class_t::kBlank;
      continue;
    }
    if (ctype == type) {
      ++run_size;
    } else {
      flush();
      run_start = j;
      run_size = 1;
      type = ctype;
    }
  }
  flush();
}

// A Chinese character starts the token.
void segmenter_t::CjkToken() {
  const uint32_t start = idx_ - bytes_;
  const uint32_t node = FirstNode(start);
  if (node == trie_t::kNone) {
    EmitRead(buf_, buf_size_);
    return;
  }
  const unsigned length = s_.simple_mode ? NextSimpleCjk(node) : NextComplexCjk(node);
  if (length == 0) return;
  word_t word{text_ + start, length, static_cast<uint8_t>(length)};
  uint32_t word_end = idx_;
  const uint32_t latin_start = idx_;

  // A letter or digit right after it: a Chinese-English word of the lexicon,
  // or the latin word as the next token.
  latin_t latin;
  unsigned char sb[kLatinCapacity];
  bool have_latin = false;
  if (idx_ < length_ && text_[idx_] > 0 && text_[idx_] < 0x80 &&
      LatinClass(text_[idx_]) >= latin_class_t::kDigit &&
      LatinClass(text_[idx_]) <= latin_class_t::kLetter) {
    Settle();
    buf_ = text_ + idx_;
    buf_size_ = 1;
    ++idx_;
    NextLatin(latin, sb);
    uint32_t node = c_.cem_words.Find(word.text, word.size);
    node = node == trie_t::kNone ? node : [&] {
      uint32_t n = node;
      const unsigned char *p = latin.word.text;
      const size_t size = latin.word.size;
      for (size_t at = 0; at < size && n != trie_t::kNone;) {
        size_t run = CharBytes(p[at]);
        if (run > size - at) run = size - at;
        n = c_.cem_words.Child(n, p + at, run);
        at += run;
      }
      return n;
    }();
    const entry_t *cem = node == trie_t::kNone ? nullptr : c_.cem_words.Entry(node);
    if (cem != nullptr) {
      word.text = c_.cem_words.Key(*cem);
      word.size = cem->size;
      word.length = cem->length;
      word_end = idx_;
    } else {
      have_latin = true;
    }
  }
  Emit(word, start, word_end);
  if (have_latin) {
    if (s_.en_sseg && latin.secondary) SecondarySplit(latin.word, latin_start);
    Emit(latin.word, latin_start, idx_);
  }
}

// A latin letter or digit, half or full width, starts the token.
void segmenter_t::LatinToken() {
  latin_t latin;
  unsigned char sb[kLatinCapacity];
  const uint32_t start = idx_ - bytes_;
  NextLatin(latin, sb);
  const bool split = s_.en_sseg && latin.secondary;
  if (s_.clr_stw && IsStopword(latin.word.text, latin.word.size)) {
    if (split) SecondarySplit(latin.word, start);
    return;
  }
  if (split) SecondarySplit(latin.word, start);
  Emit(latin.word, start, idx_);
}

void segmenter_t::Run() {
  while (idx_ < length_) {
    if (Read(idx_) == 0) break;
    if (IsBlank(unicode_)) continue;
    if (IsCjk(unicode_)) {
      CjkToken();
    } else if (IsHalfWidth(unicode_) || IsFullWidthAlnum(unicode_)) {
      if (IsEnPunctuation(unicode_)) {
        if (s_.clr_stw && IsStopword(buf_, buf_size_)) continue;
        EmitRead(buf_, 1);
      } else {
        LatinToken();
      }
    } else if (IsCnPunctuation(unicode_)) {
      if (s_.clr_stw && IsStopword(buf_, buf_size_)) continue;
      EmitRead(buf_, buf_size_);
    } else if (s_.keep_urec) {
      EmitRead(buf_, buf_size_);
    }
  }
}

}  // namespace

bool Covers(const char *text, size_t length) noexcept {
  if (length == 0) return true;
  // friso counts the text's bytes in 32 bits.
  if (length > 0x7FFFFFFFu) return false;
  const unsigned char last = static_cast<unsigned char>(text[length - 1]);
  return !(last >= 0xE0 && last <= 0xEF);
}

void Segment(const compiled_t &compiled, const char *text, size_t length, sink_t &sink) {
  segmenter_t(compiled, text, length, sink).Run();
}

}  // namespace kavri_fast
