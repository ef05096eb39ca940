// Segmentation of UTF-8 text through the library's public UTF-8 calls, as
// cwseg segments a piece: the owners of the library's results, one text at
// a time and many texts on several threads.  Nothing here touches Python,
// so all of it may run with the interpreter's lock released.
#ifndef PYCWSEG_SEGMENT_H
#define PYCWSEG_SEGMENT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kavri_cwseg.h"

namespace pycwseg {

// The release call of each kind of result the owners below hold.
inline void Recycle(kavri_cwseg_rawword_t **items, uint64_t count) {
  kavri_cwseg_recycle_utf8_raw(items, count);
}
inline void Recycle(kavri_cwseg_span_t **items, uint64_t count) {
  kavri_cwseg_recycle_utf8_spans(items, count);
}

// A result of one of the library's calls, as it returned its items; released
// with the library's own call when the owner goes.  The call that makes it
// stores into Items() and Count().
template <class Item>
class owned_items_t {
 public:
  owned_items_t() = default;
  owned_items_t(owned_items_t &&other) noexcept
      : items_(std::exchange(other.items_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  owned_items_t &operator=(owned_items_t &&other) noexcept {
    if (this != &other) {
      Recycle(&items_, count_);
      items_ = std::exchange(other.items_, nullptr);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }
  owned_items_t(const owned_items_t &) = delete;
  owned_items_t &operator=(const owned_items_t &) = delete;
  ~owned_items_t() { Recycle(&items_, count_); }

  const Item *begin() const { return items_; }
  const Item *end() const { return items_ + count_; }
  uint64_t size() const { return count_; }

  Item **Items() { return &items_; }
  uint64_t *Count() { return &count_; }

 private:
  Item *items_ = nullptr;
  uint64_t count_ = 0;
};

// Every word of one piece in order.
using raw_words_t = owned_items_t<kavri_cwseg_rawword_t>;
// Every word of one text in order with its place.
using spans_t = owned_items_t<kavri_cwseg_span_t>;

struct list_deleter_t {
  void operator()(kavri_cwseg_wordfreq_list_t *list) const { kavri_cwseg_recycle_utf8(&list); }
};
// Every distinct word of a piece once, in the library's ascending byte order.
using frequencies_t = std::unique_ptr<kavri_cwseg_wordfreq_list_t, list_deleter_t>;

// `text` as cwseg takes the text of a file: without its final line
// terminator ("\n" or "\r\n"), which belongs to the file, not to the text.
// A line read by Python keeps its "\n", and gives the same words as the
// line cwseg cuts.
std::string_view PieceOf(std::string_view text);

// Calls `piece(part, offset)` for every run of PieceOf(text) between NULs,
// in order, with its byte offset in `text`; empty runs are left out.  The
// library's text ends at its first NUL, so a NUL separates the pieces that
// the module segments one by one, as if it were a line break never kept.
template <typename Piece>
void ForEachPiece(std::string_view text, Piece &&piece) {
  const std::string_view whole = PieceOf(text);
  size_t begin = 0;
  while (begin < whole.size()) {
    const size_t nul = std::min(whole.find('\0', begin), whole.size());
    if (nul > begin) piece(whole.substr(begin, nul - begin), begin);
    begin = nul + 1;
  }
}

// The words of one piece (no NUL, not empty, well-formed UTF-8).  Empty
// when no word is kept.
raw_words_t CutPiece(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                     std::string_view piece);

// The words of every piece of `text` (ForEachPiece), piece by piece.
std::vector<raw_words_t> Cut(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                             std::string_view text);

// The words of one piece, as CutPiece(), each with its place: byte offsets
// into the piece.
spans_t TokenizePiece(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                      std::string_view piece);

// Cut() with each word's place: the spans of every piece of `text`
// (ForEachPiece), each with the piece's byte offset in `text`.
std::vector<std::pair<size_t, spans_t>> Tokenize(kavri_cwseg_handle_t *handle,
                                                 const kavri_cwseg_options_t &options,
                                                 std::string_view text);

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

// The frequencies of every piece of `text`, each in the library's order;
// no list for a text without a piece.  False only when the library refused
// a call, which its UTF-8 calls do only for arguments that this module
// never passes.
bool Frequencies(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                 std::string_view text, std::vector<frequencies_t> &out);

// The words of several lists summed, in ascending byte order; the words
// are views into `lists`.
std::vector<std::pair<std::string_view, uint64_t>> Merged(const std::vector<frequencies_t> &lists);

// Blocks of items that never move: what one thread keeps for the calling
// thread to read while it goes on, released all at once.
template <typename T>
class arena_t {
 public:
  // Room for `count` items in a row.
  T *Take(size_t count) {
    if (count > free_) {
      const size_t size = std::max<size_t>(kBlockItems, count);
      blocks_.push_back(std::make_unique<T[]>(size));
      next_ = blocks_.back().get();
      free_ = size;
    }
    T *const at = next_;
    next_ += count;
    free_ -= count;
    return at;
  }

 private:
  static constexpr size_t kBlockItems = (64 << 10) / sizeof(T);
  std::vector<std::unique_ptr<T[]>> blocks_;
  T *next_ = nullptr;
  size_t free_ = 0;
};

// `size` items from `data`, which someone else owns.
template <typename T>
struct items_t {
  const T *data = nullptr;
  size_t size = 0;
  const T *begin() const { return data; }
  const T *end() const { return data + size; }
};

// The distinct words that one thread met, each with a number of its own
// (0, 1, 2, ... in the order first met), kept until the vocabulary goes.
class vocabulary_t {
 public:
  // The number of `word`; a word met for the first time is copied, and
  // added at the end of `first_met`.
  uint32_t Number(std::string_view word, std::vector<std::string_view> &first_met);

 private:
  std::unordered_map<std::string_view, uint32_t> numbers_;
  arena_t<char> bytes_;
};

// The words of one text of CutMany, as numbers in the vocabulary of the
// thread that segmented it, in memory that thread keeps until CutMany
// returns.  The thread's texts come in the order it segmented them, so
// `first_met` of a text numbers on where the thread's previous text
// stopped.
struct coded_words_t {
  unsigned thread = 0;
  items_t<uint32_t> numbers;            // every word, in order
  items_t<std::string_view> first_met;  // the words first met in this text
};

// Fills texts [begin, end) of CutMany or FrequenciesMany, on the calling
// thread, before any thread reads them.
using prepare_t = std::function<void(size_t begin, size_t end)>;

// Cut() of every text into `results` (as many as texts) on `jobs` threads,
// while the calling thread fills `texts` with prepare(begin, end), a run at
// a time (the threads start on the first run while it fills the next), and
// hands the words on: it calls `ready(begin, end)`, in the order of the
// texts, for each run of texts whose words are in `results` by then, while
// the threads go on.  With one job the calling thread fills every text
// first, then segments too, between its calls of `ready` (and with more,
// when the system gives no thread).  Fewer threads when there are fewer
// texts.  The views of first_met live until CutMany returns.  An exception
// from `prepare`, `ready` or a thread stops the work and is thrown once
// every thread has ended.
void CutMany(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
             const std::vector<std::string_view> &texts, unsigned jobs, const prepare_t &prepare,
             std::vector<coded_words_t> &results,
             const std::function<void(size_t begin, size_t end)> &ready);

// The summed frequencies of the words of every text (each cut as Cut()
// cuts it) on `jobs` threads, in ascending byte order of the words; the
// texts are filled as for CutMany.
std::vector<std::pair<std::string, uint64_t>> FrequenciesMany(
    kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
    const std::vector<std::string_view> &texts, unsigned jobs, const prepare_t &prepare);

}  // namespace pycwseg

#endif  // PYCWSEG_SEGMENT_H
