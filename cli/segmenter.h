// The library session of cwseg: one converter context, one handle, and the
// segmentation of a piece through the public C calls.
#ifndef CWSEG_SEGMENTER_H
#define CWSEG_SEGMENTER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavri_cscvt.h"
#include "kavri_cwseg.h"
#include "text.h"

namespace cwseg {

// One word of a result; its bytes are in the result's `text`, so that a
// result of many words holds two blocks, not one string each.
struct word_t {
  size_t at = 0;  // bytes [at, at + size) of segmented_t::text
  uint32_t size = 0;
  uint32_t pos = 0;  // friso's part-of-speech byte
  uint64_t freq = 1;
  // With offsets: where the word stands, [start, end), first in units of the
  // text segmented, then (work.cpp) in bytes of the input.
  uint64_t start = 0;
  uint64_t end = 0;
};

struct segmented_t {
  // Raw: every word in text order.  Frequencies: every distinct word once,
  // in ascending byte order, as the library returns them.
  std::vector<word_t> words;
  std::string text;       // the words' UTF-8 bytes, one after another
  uint64_t max_freq = 0;  // frequencies only
  uint64_t sum_freq = 0;  // frequencies only

  std::string_view Text(const word_t &word) const { return {text.data() + word.at, word.size}; }
  // Adds a word made of `bytes` and returns it, to complete.
  word_t &Add(std::string_view bytes, uint32_t pos, uint64_t freq = 1);
  // Adds the words of `other` after these, their places moved on by
  // `shift` units; the counts are not touched.
  void Append(const segmented_t &other, uint64_t shift = 0);
  // No word, keeping the room for the next result.
  void Clear();
};

// Takes the words of a raw result as the library returns them, run by run
// (a text with NULs has several), so that a caller renders them without a
// copy in between.  The items live only during Take.
class raw_sink_t {
 public:
  virtual void Take(const kavri_cwseg_rawword_t *items, uint64_t count) = 0;

 protected:
  ~raw_sink_t() = default;
};

enum class status_t {
  ok,                // `words` holds the result, which may be empty
  ill_formed,        // the converter refused the text
  starts_with_fffe,  // UTF-16 text that the library would read byte-swapped
};

class segmenter_t {
 public:
  // A session on the friso.ini in conf_dir; nothing, with `error` set, when
  // it cannot be had.  With replace_invalid ill-formed UTF-16 is segmented
  // with U+FFFD instead of being refused.
  static std::optional<segmenter_t> Open(const std::string &conf_dir, bool replace_invalid,
                                         const kavri_cwseg_options_t &filters, std::string &error);

  // Segments `text`, which is not empty; UTF-8 text must be well-formed
  // (the UTF-8 calls segment bytes as they stand).  The library's text ends
  // at its first NUL, so a NUL separates runs that are segmented one by
  // one, as if it were a line break that is never kept: the words of every
  // run in order, or their frequencies summed.  With `offsets` (raw only)
  // every word gets its place in `text`'s units.  `out` is cleared first
  // but keeps its room, so a caller that segments piece after piece into
  // one result seldom allocates.  Safe on several threads at once: the
  // library's calls are, on one handle.
  status_t Segment(text_view_t text, bool raw, segmented_t &out, bool offsets = false) const;

  // Segments `text` as Segment does with `raw`, and hands `sink` the words
  // of each run in text order, as the raw calls return them; a run that
  // keeps no word is not handed over.  On a refusal the runs before it have
  // been handed over already.  Safe on several threads at once.
  status_t Segment(text_view_t text, raw_sink_t &sink) const;

  // The library's name of its segmentation engine ("fast", "friso", ...).
  std::string EngineName() const;

 private:
  struct context_deleter_t {
    void operator()(void *ctx) const { kavri_cscvt_destroy(&ctx); }
  };
  struct handle_deleter_t {
    void operator()(kavri_cwseg_handle_t *handle) const { kavri_cwseg_destroy(&handle); }
  };

  template <class Calls>
  status_t Runs(const Calls &calls, const typename Calls::char_type *text, uint64_t length,
                bool raw, bool offsets, segmented_t &out) const;
  template <class Calls>
  status_t Run(const Calls &calls, const typename Calls::char_type *text, uint64_t length, bool raw,
               bool offsets, segmented_t &out) const;
  template <class Calls, class Take>
  status_t RunRaw(const Calls &calls, const typename Calls::char_type *text, uint64_t length,
                  Take take) const;
  template <class Calls>
  status_t Refusal(const Calls &calls, const typename Calls::char_type *text,
                   uint64_t length) const;

  // Declared before the handle, which keeps a pointer to it: destroyed after.
  std::unique_ptr<void, context_deleter_t> replacing_;  // null: strict
  std::unique_ptr<kavri_cwseg_handle_t, handle_deleter_t> handle_;
  kavri_cwseg_options_t filters_{};
};

}  // namespace cwseg

#endif  // CWSEG_SEGMENTER_H
