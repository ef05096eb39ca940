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

// Every word of one piece in order, as the library returned them; released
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
  friend raw_words_t CutPiece(kavri_cwseg_handle_t *, const kavri_cwseg_options_t &,
                              std::string_view);
  kavri_cwseg_rawword_t *items_ = nullptr;
  uint64_t count_ = 0;
};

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

// The frequencies of every piece of `text`, each in the library's order;
// no list for a text without a piece.  False only when the library refused
// a call, which its UTF-8 calls do only for arguments that this module
// never passes.
bool Frequencies(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                 std::string_view text, std::vector<frequencies_t> &out);

// The words of several lists summed, in ascending byte order; the words
// are views into `lists`.
std::vector<std::pair<std::string_view, uint64_t>> Merged(const std::vector<frequencies_t> &lists);

// The distinct words that one thread met, each with a number of its own
// (0, 1, 2, ... in the order first met), kept until the vocabulary goes.
class vocabulary_t {
 public:
  // The number of `word`; a word met for the first time is copied, and
  // added at the end of `first_met`.
  uint32_t Number(std::string_view word, std::vector<std::string_view> &first_met);

 private:
  std::string_view Keep(std::string_view word);

  std::unordered_map<std::string_view, uint32_t> numbers_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char *block_end_ = nullptr;  // of the last block
  size_t block_free_ = 0;      // bytes left at the end of the last block
};

// The words of one text of CutMany, as numbers in the vocabulary of the
// thread that segmented it.  The thread's texts come in the order it
// segmented them, so `first_met` of a text numbers on where the thread's
// previous text stopped.
struct coded_words_t {
  unsigned thread = 0;
  std::vector<uint32_t> numbers;            // every word, in order
  std::vector<std::string_view> first_met;  // the words first met in this text
};

// Cut() of every text into `results` (as many as texts) on `jobs` threads,
// the calling one (thread 0) among them, which also hands the words on:
// after each of its texts it calls `ready(begin, end)`, in the order of the
// texts, for the run of texts whose words are in `results` by then, while
// the other threads go on.  The views of first_met live until CutMany
// returns.  Fewer threads when there are fewer texts, or when the system
// gives no more.  An exception from `ready` or from a thread stops the work
// and is thrown once every thread has ended.
void CutMany(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
             const std::vector<std::string_view> &texts, unsigned jobs,
             std::vector<coded_words_t> &results,
             const std::function<void(size_t begin, size_t end)> &ready);

// The summed frequencies of the words of every text (each cut as Cut()
// cuts it) on `jobs` threads, in ascending byte order of the words.
std::vector<std::pair<std::string, uint64_t>> FrequenciesMany(
    kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
    const std::vector<std::string_view> &texts, unsigned jobs);

}  // namespace pycwseg

#endif  // PYCWSEG_SEGMENT_H
