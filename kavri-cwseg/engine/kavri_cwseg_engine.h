// What every segmentation engine shares: the token records and the
// containers that the engines fill, the filter step, and the algorithm
// interface that each engine implements.  Below every engine and the
// manager; it names the friso engine's set-up only as the type that every
// call carries.  Internal to the library.
//
// Ownership at a glance:
//   token records  never own their word; the container that holds them does,
//                  until the caller takes the words over
#ifndef KAVRI_CWSEG_ENGINE_H
#define KAVRI_CWSEG_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "kavri_cwseg.h"

// The friso instance and configuration that a call segments with
// (engine/friso/kavri_cwseg_friso.h).
class kavri_friso_init_t;

// ---------------------------------------------------------------------------
// Token records and their containers
// ---------------------------------------------------------------------------

// One kept word.  A plain value: copying copies the pointer, and destroying a
// record never frees the word.  The word is `length` bytes of UTF-8 and a NUL,
// in a heap block that `free` releases.
//
// `start` and `extent` say where the word stands in the engine's text: the
// offset of its first byte and the number of bytes it was made of (no word
// is made of more than 255).  `exact` when the engine knows them, as the
// fast engine always does; otherwise they are friso's hints, which the span
// calls check against the text (friso misplaces some words).  They keep the
// record at 16 bytes.
struct kavri_cwseg_token_t {
  char *word = nullptr;
  uint32_t start = 0;
  uint8_t extent = 0;
  bool exact = false;
  uint8_t length = 0;
  uint8_t pos = 0;
};

// Where a word stands in the engine's text, as kavri_cwseg_token_t keeps it.
struct kavri_cwseg_place_t {
  uint32_t start = 0;
  uint32_t extent = 0;  // kept to 8 bits in the record
  bool exact = true;
};

// A word's text where friso left it: `size` bytes, none of them NUL, with
// no NUL required after them.
struct kavri_cwseg_word_view_t {
  const char *bytes = nullptr;
  size_t size = 0;
};

// Byte order of a NUL-terminated text against another, or against a view
// taken as a text of its bytes: negative, zero or positive as strcmp.  No
// byte past either text's end is read.
inline int kavri_cwseg_text_order(const char *a, const char *b) noexcept {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return static_cast<int>(*x) - static_cast<int>(*y);
}
inline int kavri_cwseg_text_order(const char *a, kavri_cwseg_word_view_t b) noexcept {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b.bytes);
  // Equal bytes so far are not NUL, since the view holds none.
  for (size_t i = 0; i < b.size; ++i) {
    if (x[i] != y[i]) return static_cast<int>(x[i]) - static_cast<int>(y[i]);
  }
  return x[b.size];
}

// Orders records by word text alone, byte by byte as unsigned values, a text
// before every longer text that it begins.  Views order among them as the
// records that would be made of them.
struct kavri_cwseg_token_less_t {
  using is_transparent = void;

  bool operator()(const kavri_cwseg_token_t &a, const kavri_cwseg_token_t &b) const noexcept {
    return kavri_cwseg_text_order(a.word, b.word) < 0;
  }
  bool operator()(const kavri_cwseg_token_t &a, kavri_cwseg_word_view_t b) const noexcept {
    return kavri_cwseg_text_order(a.word, b) < 0;
  }
  bool operator()(kavri_cwseg_word_view_t a, const kavri_cwseg_token_t &b) const noexcept {
    return kavri_cwseg_text_order(b.word, a) > 0;
  }
};

struct kavri_cwseg_oom_lines_t;

// Every kept word in the order friso produced it.  Owns the words of its
// records until the caller takes them over; deleting it frees no word.
using kavri_cwseg_token_seq_t = std::vector<kavri_cwseg_token_t>;
// Every distinct kept word, keyed by its first occurrence, with its count.
// Owns the words of its keys like the sequence does.  A word is counted by
// hash, in the order of first occurrence; Sort then puts the entries in
// the order of their words (kavri_cwseg_token_less_t), once, and only the
// sorted map is read by position.  While counting, a word's count lives in
// its slot of the index, which a repeat reads anyway; Sort moves the counts
// into the entries and orders them by the first bytes that the slots hold,
// reading a word's text only where those are equal.  The first entries and
// slots live inside the object, so it is neither copied nor moved.
//
// A map whose words are converted before they go out (the word-frequency
// calls with UCS-2 words) keeps them instead one after another in a block
// of its own, its arena, which it frees with itself: no word of such a map
// is a block of its own, and its caller frees none.
class kavri_cwseg_freq_map_t {
 public:
  using value_type = std::pair<kavri_cwseg_token_t, uint32_t>;

  // `in_arena`: the words in the map's arena, not each in a block of its own.
  explicit kavri_cwseg_freq_map_t(bool in_arena = false) noexcept : in_arena_(in_arena) {}
  kavri_cwseg_freq_map_t(const kavri_cwseg_freq_map_t &) = delete;
  kavri_cwseg_freq_map_t &operator=(const kavri_cwseg_freq_map_t &) = delete;
  ~kavri_cwseg_freq_map_t();

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const value_type *begin() const noexcept { return entries_; }
  const value_type *end() const noexcept { return entries_ + size_; }

  // Where Find looked for a word: its hash and head, and the free slot that
  // ended the search, so that Insert need not hash the word again.
  struct probe_t {
    uint32_t hash = 0;
    uint64_t head = 0;
    size_t slot = SIZE_MAX;  // SIZE_MAX: none (the entries are sorted)
  };
  // The count of the word `text`, NULL when it has none yet; `probe` says
  // where it was looked for.
  uint32_t *Find(kavri_cwseg_word_view_t text, probe_t &probe) noexcept;
  // Whether the keys' words are in the map's arena (see above).
  bool WordsInArena() const noexcept { return in_arena_; }
  // The key record of the word `text`: its text, then NULs up to and
  // including byte `length`, in a block of its own (kavri_cwseg_make_token)
  // or in the arena.  Reports an exhausted heap at lines.word.
  kavri_cwseg_token_t MakeKey(kavri_cwseg_word_view_t text, uint8_t length, uint8_t pos,
                              const kavri_cwseg_oom_lines_t &lines);
  // Adds `token`, whose word Find just looked for in `probe` and did not
  // find, with a count of 1.  Growth throws std::bad_alloc (the token's word
  // then stays the caller's).
  void Insert(const kavri_cwseg_token_t &token, const probe_t &probe);
  // Makes room for `distinct` words in all, so that counting up to that
  // many neither grows nor rehashes.  Throws std::bad_alloc.
  void Reserve(size_t distinct);
  // Puts the entries in the order of their words.
  void Sort();

 private:
  static constexpr size_t kLocalEntries = 16;
  static constexpr size_t kLocalSlots = 32;
  // Up to this many entries are sorted by rank, not by comparisons.
  static constexpr size_t kRankedEntries = 64;
  // A slot of the index: the entry's number plus one (0: empty), the
  // word's count while indexed, and its first 8 bytes, NUL-padded, the
  // first byte lowest.  A word of at most 7 bytes (a word of two Chinese
  // characters has 6) is then told from another and counted by the slot
  // alone, without reading its entry.
  struct slot_t {
    uint32_t entry;
    uint32_t count;
    uint64_t head;
  };
  // The arena's first block: room for the distinct words of a long line.
  static constexpr size_t kFirstArenaBytes = 512;
  // The hash of the word `text`, whose head is `head`.
  static uint32_t Hash(kavri_cwseg_word_view_t text, uint64_t head) noexcept;
  // Room for `more` bytes in the arena, the keys' words moved with it.
  void GrowArena(size_t more, const kavri_cwseg_oom_lines_t &lines);
  static uint64_t Head(kavri_cwseg_word_view_t text) noexcept;
  // The word of entry e (from 0).
  kavri_cwseg_word_view_t WordOf(size_t e) const noexcept;
  // Puts `slot` in the first free slot from `hash` on.
  void Index(const slot_t &slot, uint32_t hash) noexcept;
  // Room for `capacity` entries, or `count` slots (a power of two, the
  // entries indexed anew).  Both throw std::bad_alloc.
  void GrowEntries(size_t capacity);
  void GrowSlots(size_t count);
  // Puts the entries of the first n slots (n at most kRankedEntries) in the
  // order of their heads alone; false, with nothing moved, when two heads
  // are equal.
  bool PlaceByRank(size_t n) noexcept;
  // Moves the entries so that entry i is the one that was entry order[i].
  // `order` is the first size_ slots, each slot's entry the number of an
  // entry (from 0), each number once; their counts are overwritten.
  void Permute(slot_t *order) noexcept;

  value_type *entries_ = local_entries_;
  size_t size_ = 0, capacity_ = kLocalEntries;
  slot_t *slots_ = local_slots_;
  size_t slot_count_ = kLocalSlots;  // a power of two, at least twice size_
  bool indexed_ = true;              // the slots hold every entry's place; false once sorted
  bool in_arena_;
  char *arena_ = nullptr;  // the words, when in_arena_; from malloc
  size_t arena_used_ = 0, arena_size_ = 0;
  value_type local_entries_[kLocalEntries];
  slot_t local_slots_[kLocalSlots] = {};
};

using kavri_cwseg_token_seq_ptr = std::unique_ptr<kavri_cwseg_token_seq_t>;
using kavri_cwseg_freq_map_ptr = std::unique_ptr<kavri_cwseg_freq_map_t>;

// Word-class tests over a NUL-terminated text, with the runtime's
// classification under the current locale.  The empty text passes all three.
bool kavri_cwseg_is_all_digits(const char *text) noexcept;  // isdigit or '.'
bool kavri_cwseg_is_all_alpha(const char *text) noexcept;   // isalpha
bool kavri_cwseg_is_all_alnum(const char *text) noexcept;   // isalnum or '.'

// The filter step: true when the options drop the word.  NULL options drop
// nothing.
bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options, const char *word) noexcept;
// The same for a word's text in place.
bool kavri_cwseg_options_drop(const kavri_cwseg_options_t *options,
                              kavri_cwseg_word_view_t word) noexcept;
// `options` when they drop some words, NULL when they drop none: a caller
// that keeps this tests one pointer per word.
inline const kavri_cwseg_options_t *kavri_cwseg_options_in_effect(
    const kavri_cwseg_options_t *options) noexcept {
  const bool any = options != nullptr &&
                   (options->clr_digit != 0 || options->clr_alpha != 0 || options->clr_alnum != 0);
  return any ? options : nullptr;
}

// ---------------------------------------------------------------------------
// Storing kept words, shared by the algorithms
// ---------------------------------------------------------------------------

// Where one operation of an algorithm reports an exhausted heap.
struct kavri_cwseg_oom_lines_t {
  const char *unit;  // the unit path that the report names
  const char *function;
  int container;  // the container, or its growth
  int task;       // the algorithm's working state
  int word;       // a word buffer
};

// A record that owns a copy of `text`: the text, then NULs up to and
// including byte `length` (at least the text's size).  Reports an exhausted
// heap at lines.word.
kavri_cwseg_token_t kavri_cwseg_make_token(kavri_cwseg_word_view_t text, uint8_t length,
                                           uint8_t pos, const kavri_cwseg_oom_lines_t &lines);

// Appends a kept word, with its place, to a sequence, or counts it in a
// frequency map, which keeps no place: a repeat only counts, and only a
// first occurrence is copied.  Growth of the container throws std::bad_alloc.
void kavri_cwseg_store_word(kavri_cwseg_token_seq_t &sequence, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, kavri_cwseg_place_t place,
                            const kavri_cwseg_oom_lines_t &lines);
void kavri_cwseg_store_word(kavri_cwseg_freq_map_t &map, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, kavri_cwseg_place_t place,
                            const kavri_cwseg_oom_lines_t &lines);

// Every kept word in text order as a raw call hands it to the host: each
// word in a block of its own from the start, a UTF-8 copy (released with
// free) or, with a converter context, its UTF-16 conversion (a
// kavri-charconv output, released with kavri_cscvt_dest_recycle), made
// straight from the engine's text without a UTF-8 copy first.  It keeps no
// word's place, so it serves the raw calls, not the span calls.  It owns its
// words until the caller takes them over (TakenOver); destroying it frees
// the rest.  Once the converter refuses a word, or cannot allocate its
// output, the words converted so far are released and no more are kept.
class kavri_cwseg_raw_items_t {
 public:
  // UTF-8 words when `utf16` is false; otherwise UTF-16 words converted
  // with `conv_ctx` (NULL: the converter's default).
  kavri_cwseg_raw_items_t(bool utf16, void *conv_ctx) noexcept
      : utf16_(utf16), conv_ctx_(conv_ctx) {}
  kavri_cwseg_raw_items_t(const kavri_cwseg_raw_items_t &) = delete;
  kavri_cwseg_raw_items_t &operator=(const kavri_cwseg_raw_items_t &) = delete;
  ~kavri_cwseg_raw_items_t();

  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const kavri_cwseg_rawword_t *data() const noexcept { return items_.data(); }
  // Whether the converter refused a word; the items are then empty.
  bool Refused() const noexcept { return refused_; }

  // Room for `count` words.  Throws std::bad_alloc or std::length_error.
  void Reserve(size_t count) { items_.reserve(count); }
  // Appends the word `text`, whose length byte from friso is `length`.  A
  // UTF-8 copy is made as kavri_cwseg_make_token makes it, reporting an
  // exhausted heap at lines.word; growth throws std::bad_alloc.
  void Append(kavri_cwseg_word_view_t text, uint8_t length, uint8_t pos,
              const kavri_cwseg_oom_lines_t &lines);
  // The caller has taken every word over; none is freed here any more.
  void TakenOver() noexcept { items_.clear(); }

 private:
  void ReleaseWords() noexcept;

  bool utf16_;
  void *conv_ctx_;
  bool refused_ = false;
  std::vector<kavri_cwseg_rawword_t> items_;
};

// Appends a kept word to raw items, which keep no place.
void kavri_cwseg_store_word(kavri_cwseg_raw_items_t &items, kavri_cwseg_word_view_t text,
                            uint8_t length, uint8_t pos, kavri_cwseg_place_t place,
                            const kavri_cwseg_oom_lines_t &lines);

// ---------------------------------------------------------------------------
// Algorithm interface
// ---------------------------------------------------------------------------

// A segmentation algorithm.  Stateless implementations serve any number of
// concurrent calls.  `text` is NUL-terminated UTF-8; `text_len` travels with
// it and is not read.
class kavri_cwseg_algimpl_interface_t {
 public:
  virtual ~kavri_cwseg_algimpl_interface_t() = default;
  // Same as Segmenting.
  virtual kavri_cwseg_freq_map_ptr Segment(const kavri_friso_init_t *friso_init,
                                           const kavri_cwseg_options_t *options, const char *text,
                                           uint64_t text_len) const = 0;
  // Counts every kept word into `map` (empty, not yet sorted), sorts it,
  // and returns true; false, with nothing counted, when this algorithm does
  // not count this text into a caller's map: the caller then takes
  // Segmenting's.  Stateless like the rest.
  virtual bool CountInto(const kavri_friso_init_t * /*friso_init*/,
                         const kavri_cwseg_options_t * /*options*/, const char * /*text*/,
                         uint64_t /*text_len*/, kavri_cwseg_freq_map_t & /*map*/) const {
    return false;
  }
  // Each distinct kept word with its count; never NULL, possibly empty.
  virtual kavri_cwseg_freq_map_ptr Segmenting(const kavri_friso_init_t *friso_init,
                                              const kavri_cwseg_options_t *options,
                                              const char *text, uint64_t text_len) const = 0;
  // Same as RawSegmenting.
  virtual kavri_cwseg_token_seq_ptr RawSegment(const kavri_friso_init_t *friso_init,
                                               const kavri_cwseg_options_t *options,
                                               const char *text, uint64_t text_len) const = 0;
  // Every kept word in text order; NULL when no word is kept.
  virtual kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                                  const kavri_cwseg_options_t *options,
                                                  const char *text, uint64_t text_len) const = 0;
  // Appends every kept word to `items` in text order, as the raw calls hand
  // them over, and returns true; false, with nothing appended, when this
  // algorithm does not make them for this text: the caller then takes
  // RawSegmenting's records.  Stateless like the rest.
  virtual bool RawItems(const kavri_friso_init_t * /*friso_init*/,
                        const kavri_cwseg_options_t * /*options*/, const char * /*text*/,
                        uint64_t /*text_len*/, kavri_cwseg_raw_items_t & /*items*/) const {
    return false;
  }
};

#endif  // KAVRI_CWSEG_ENGINE_H
