// Segmentation of UTF-8 text through the library's public UTF-8 calls, as
// cwseg segments a piece: the owners of the library's results, one text at
// a time and many texts on several threads.  Nothing here touches Python,
// so all of it may run with the interpreter's lock released.
#ifndef PYCWSEG_SEGMENT_H
#define PYCWSEG_SEGMENT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "kavri_cwseg.h"

namespace pycwseg {

// Every word of one text in order, as the library returned them; released
// with the library's own call when the owner goes.
class raw_words_t {
 public:
  raw_words_t() = default;
  raw_words_t(raw_words_t &&other) noexcept;
  raw_words_t &operator=(raw_words_t &&other) noexcept;
  raw_words_t(const raw_words_t &) = delete;
  raw_words_t &operator=(const raw_words_t &) = delete;
  ~raw_words_t();

  const kavri_cwseg_rawword_t *begin() const { return items_; }
  const kavri_cwseg_rawword_t *end() const { return items_ + count_; }
  uint64_t size() const { return count_; }

 private:
  friend raw_words_t Cut(kavri_cwseg_handle_t *, const kavri_cwseg_options_t &, std::string_view);
  kavri_cwseg_rawword_t *items_ = nullptr;
  uint64_t count_ = 0;
};

// Every word of one text in order with its place, as the library's span
// call returned them; released with the library's own call.
class spans_t {
 public:
  spans_t() = default;
  spans_t(const spans_t &) = delete;
  spans_t &operator=(const spans_t &) = delete;
  ~spans_t();

  const kavri_cwseg_span_t *begin() const { return items_; }
  const kavri_cwseg_span_t *end() const { return items_ + count_; }
  uint64_t size() const { return count_; }

 private:
  friend void Tokenize(kavri_cwseg_handle_t *, const kavri_cwseg_options_t &, std::string_view,
                       spans_t &);
  kavri_cwseg_span_t *items_ = nullptr;
  uint64_t count_ = 0;
};

struct list_deleter_t {
  void operator()(kavri_cwseg_wordfreq_list_t *list) const { kavri_cwseg_recycle_utf8(&list); }
};
// Every distinct word once, in the library's ascending byte order.
using frequencies_t = std::unique_ptr<kavri_cwseg_wordfreq_list_t, list_deleter_t>;

// `text` as cwseg takes the text of a file: without its final line
// terminator ("\n" or "\r\n"), which belongs to the file, not to the text.
// A line read by Python keeps its "\n", and gives the same words as the
// line cwseg cuts.
std::string_view PieceOf(std::string_view text);

// The words of PieceOf(text), which must be well-formed UTF-8.  Empty when
// no word is kept, also for an empty piece, which the library refuses.
raw_words_t Cut(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                std::string_view text);

// Cut() with each word's place in `out`: byte offsets into `text`.  Empty
// when Cut() is.
void Tokenize(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
              std::string_view text, spans_t &out);

// Byte offsets of well-formed UTF-8 as indices of its code points.  Walks
// from the offset asked last, either way: the library's places come in
// order but for the parts of a latin word, which stand just before it.
class code_points_t {
 public:
  explicit code_points_t(std::string_view text) : text_(text) {}
  uint64_t IndexOf(uint64_t offset);

 private:
  std::string_view text_;
  uint64_t offset_ = 0;
  uint64_t index_ = 0;
};

// The frequencies of PieceOf(text) in `out`; `out` stays null for an empty
// piece, which the library refuses.  False only when the library refused
// the call, which its UTF-8 calls do only for arguments that this module
// never passes.
bool Frequencies(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                 std::string_view text, frequencies_t &out);

// Cut() of every text into `results` (as many as texts) on `jobs` threads,
// the calling one among them, which also hands the words on: after each of
// its texts it calls `ready(begin, end)`, in the order of the texts, for the
// run of texts whose words are in `results` by then, while the other
// threads go on.  Fewer threads when there are fewer texts, or when the
// system gives no more.  An exception from `ready` or from a thread stops
// the work and is thrown once every thread has ended.
void CutMany(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
             const std::vector<std::string_view> &texts, unsigned jobs,
             std::vector<raw_words_t> &results,
             const std::function<void(size_t begin, size_t end)> &ready);

}  // namespace pycwseg

#endif  // PYCWSEG_SEGMENT_H
