// One text, or many on several threads, through the UTF-8 calls.
#include "segment.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace pycwseg {

std::string_view PieceOf(std::string_view text) {
  if (text.empty() || text.back() != '\n') return text;
  text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

raw_words_t CutPiece(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                     std::string_view piece) {
  raw_words_t words;
  // The UTF-8 calls use no converter: with well-formed text and a live
  // handle, -1 only says that no word was kept, and leaves both variables
  // as they were: no word.
  kavri_cwseg_seg_utf8_raw(handle, &options, piece.data(), piece.size(), words.Items(),
                           words.Count());
  return words;
}

std::vector<raw_words_t> Cut(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                             std::string_view text) {
  std::vector<raw_words_t> pieces;
  ForEachPiece(text, [&](std::string_view piece, size_t) {
    pieces.push_back(CutPiece(handle, options, piece));
  });
  return pieces;
}

spans_t TokenizePiece(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                      std::string_view piece) {
  spans_t spans;
  // As for CutPiece(): -1 only says that no word was kept, and leaves both alone.
  kavri_cwseg_seg_utf8_spans(handle, &options, piece.data(), piece.size(), spans.Items(),
                             spans.Count());
  return spans;
}

std::vector<std::pair<size_t, spans_t>> Tokenize(kavri_cwseg_handle_t *handle,
                                                 const kavri_cwseg_options_t &options,
                                                 std::string_view text) {
  std::vector<std::pair<size_t, spans_t>> pieces;
  ForEachPiece(text, [&](std::string_view piece, size_t offset) {
    pieces.emplace_back(offset, TokenizePiece(handle, options, piece));
  });
  return pieces;
}

uint64_t code_points_t::IndexOf(uint64_t offset) {
  // A code point begins at every byte that is not 10xxxxxx.
  const auto begins = [this](uint64_t at) {
    return (static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80;
  };
  for (; offset_ < offset; ++offset_) index_ += begins(offset_);
  for (; offset_ > offset; --offset_) index_ -= begins(offset_ - 1);
  return index_;
}

bool Frequencies(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                 std::string_view text, std::vector<frequencies_t> &out) {
  out.clear();
  bool ok = true;
  ForEachPiece(text, [&](std::string_view piece, size_t) {
    kavri_cwseg_wordfreq_list_t *list = nullptr;
    if (!ok || kavri_cwseg_seg_utf8(handle, &options, piece.data(), piece.size(), &list) != 0) {
      ok = false;
      return;
    }
    out.emplace_back(list);
  });
  return ok;
}

namespace {

std::string_view WordOf(const kavri_cwseg_rawword_t &item) {
  return {item.word == nullptr ? "" : static_cast<const char *>(item.word), item.length};
}

std::string_view WordOf(const kavri_cwseg_wordfreq_t &item) {
  return {item.word == nullptr ? "" : static_cast<const char *>(item.word), item.length};
}

}  // namespace

std::vector<std::pair<std::string_view, uint64_t>> Merged(const std::vector<frequencies_t> &lists) {
  std::map<std::string_view, uint64_t> sums;  // string_view compares bytes as unsigned
  for (const frequencies_t &list : lists) {
    for (uint32_t i = 0; i < list->count; ++i) sums[WordOf(list->items[i])] += list->items[i].freq;
  }
  return {sums.begin(), sums.end()};
}

uint32_t vocabulary_t::Number(std::string_view word, std::vector<std::string_view> &first_met) {
  const auto found = numbers_.find(word);
  if (found != numbers_.end()) return found->second;
  char *const kept = bytes_.Take(word.size());
  if (!word.empty()) std::memcpy(kept, word.data(), word.size());
  const auto number = static_cast<uint32_t>(numbers_.size());
  numbers_.emplace(std::string_view(kept, word.size()), number);
  first_met.emplace_back(kept, word.size());
  return number;
}

namespace {

// The texts of one run on threads: which are claimed by a thread, which
// are done.
class work_list_t {
 public:
  explicit work_list_t(size_t size) : done_(size, false) {}

  size_t Size() const { return done_.size(); }

  // The next text to segment, once it is ready, or Size() when there is
  // none (or the work stopped).
  size_t Claim() {
    const size_t index = std::min(next_.fetch_add(1, std::memory_order_relaxed), Size());
    if (index == Size()) return index;
    std::unique_lock<std::mutex> guard(lock_);
    if (index >= ready_) {
      ++waiting_;
      made_ready_.wait(guard, [&] { return failure_ || index < ready_; });
      --waiting_;
    }
    return failure_ ? Size() : index;
  }

  // The texts below `end` are ready to be claimed.
  void Ready(size_t end) {
    bool waiting;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      ready_ = end;
      waiting = waiting_ > 0;
    }
    if (waiting) made_ready_.notify_all();
  }

  // Marks a text done; wakes the thread in DoneFrom only when what it
  // waits for is done, so that it is not woken for every text.
  void Done(size_t index) {
    bool awaited;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      done_[index] = true;
      awaited = (index == awaited_first_ || index == awaited_last_) && AwaitedDone();
    }
    if (awaited) changed_.notify_one();
  }

  // Stops the work with `failure`; the first one counts.
  void Fail(std::exception_ptr failure) {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      if (!failure_) failure_ = std::move(failure);
    }
    next_.store(Size());
    changed_.notify_one();
    made_ready_.notify_all();
  }

  // The end of the run of done texts from `from`; with `wait`, after
  // waiting until text `from` is done, and text `last` too (a later one,
  // which the threads, claiming texts in order, finish soon after: the
  // caller is woken once for the run between).  `from` when the work
  // failed.
  size_t DoneFrom(size_t from, bool wait, size_t last) {
    std::unique_lock<std::mutex> guard(lock_);
    if (wait) {
      awaited_first_ = from;
      awaited_last_ = std::max(from, std::min(last, Size() - 1));
      changed_.wait(guard, [&] { return failure_ || AwaitedDone(); });
      awaited_first_ = awaited_last_ = kNone;
    }
    if (failure_) return from;
    size_t end = from;
    while (end < Size() && done_[end]) ++end;
    return end;
  }

  std::exception_ptr Failure() {
    const std::lock_guard<std::mutex> guard(lock_);
    return failure_;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  bool AwaitedDone() const {
    return awaited_first_ != kNone && done_[awaited_first_] && done_[awaited_last_];
  }

  std::atomic<size_t> next_{0};
  std::mutex lock_;
  std::condition_variable changed_;     // a text done, or the failure
  std::condition_variable made_ready_;  // texts ready, or the failure
  std::vector<bool> done_;              // guarded by lock_, as the five below
  size_t awaited_first_ = kNone;        // the texts that DoneFrom waits for
  size_t awaited_last_ = kNone;
  size_t ready_ = 0;      // the texts below it are ready
  unsigned waiting_ = 0;  // threads in Claim waiting for a text to be ready
  std::exception_ptr failure_;
};

// The number of threads for `count` texts and `jobs` asked for.
unsigned ThreadsFor(size_t count, unsigned jobs) {
  return static_cast<unsigned>(std::min<size_t>(std::max(jobs, 1u), std::max<size_t>(count, 1)));
}

// work(index, thread) of every index below `count` on `threads` threads
// (numbered from 0), while the calling thread prepares the indices, a run
// at a time, and calls ready(begin, end) in order for the runs of done
// ones, as CutMany describes.  With one thread, or when the system gives
// none, the calling thread prepares them all, then does the work itself,
// as thread 0, between its calls of `ready`.
void OnThreads(size_t count, unsigned threads, const prepare_t &prepare,
               const std::function<void(size_t index, unsigned thread)> &work,
               const std::function<void(size_t begin, size_t end)> &ready) {
  // Texts that one call of `prepare` takes: the threads start on the first
  // while the calling thread prepares the next.
  constexpr size_t kPrepareRun = 256;
  // Texts that the calling thread waits for at once, when it waits: a
  // sixty-fourth of them, so that it hands on in long runs, but never so
  // many that the threads run far ahead of it.
  const size_t wait_run = std::min<size_t>(std::max<size_t>(count / 64, 1), 1024);
  work_list_t list(count);
  // Does the next index on `thread`; false when none is left.
  const auto work_next = [&](unsigned thread) {
    const size_t i = list.Claim();
    if (i == list.Size()) return false;
    work(i, thread);
    list.Done(i);
    return true;
  };
  const auto helper = [&](unsigned thread) {
    try {
      while (work_next(thread)) {
      }
    } catch (...) {
      list.Fail(std::current_exception());
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 0; threads > 1 && t < threads; ++t) {
    try {
      helpers.emplace_back(helper, t);
    } catch (const std::system_error &) {
      break;  // the threads made so far do the work
    }
  }
  try {
    size_t prepared = 0;
    if (helpers.empty()) {
      prepare(0, count);
      list.Ready(prepared = count);
    }
    size_t handed = 0;
    for (bool more = helpers.empty(); handed < count;) {
      if (prepared < count) {
        const size_t end = std::min(count, prepared + kPrepareRun);
        prepare(prepared, end);
        list.Ready(prepared = end);
      }
      more = more && work_next(0);
      const bool wait = !more && prepared == count;
      const size_t end = list.DoneFrom(handed, wait, handed + wait_run - 1);
      if (end == handed && wait) break;  // failed
      if (end > handed) ready(handed, end);
      handed = end;
    }
  } catch (...) {
    list.Fail(std::current_exception());
  }
  for (std::thread &thread : helpers) thread.join();
  if (std::exception_ptr failure = list.Failure()) std::rethrow_exception(failure);
}

// A copy of `items` in `arena`.
template <typename T>
items_t<T> Keep(const std::vector<T> &items, arena_t<T> &arena) {
  T *const kept = arena.Take(items.size());
  std::copy(items.begin(), items.end(), kept);
  return {kept, items.size()};
}

}  // namespace

void CutMany(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
             const std::vector<std::string_view> &texts, unsigned jobs, const prepare_t &prepare,
             std::vector<coded_words_t> &results,
             const std::function<void(size_t begin, size_t end)> &ready) {
  const unsigned threads = ThreadsFor(texts.size(), jobs);
  // Each thread numbers its words itself, so that the thread with the
  // interpreter's lock only looks them up, and keeps them in blocks of its
  // own, so that nothing is allocated or freed per text across threads.
  struct thread_words_t {
    vocabulary_t vocabulary;
    arena_t<uint32_t> numbers;
    arena_t<std::string_view> first_met;
    std::vector<uint32_t> text_numbers;            // of the text at hand
    std::vector<std::string_view> text_first_met;  // likewise
  };
  std::vector<thread_words_t> words_of(threads);
  const auto work = [&](size_t i, unsigned thread) {
    thread_words_t &mine = words_of[thread];
    mine.text_numbers.clear();
    mine.text_first_met.clear();
    ForEachPiece(texts[i], [&](std::string_view piece, size_t) {
      for (const kavri_cwseg_rawword_t &item : CutPiece(handle, options, piece)) {
        mine.text_numbers.push_back(mine.vocabulary.Number(WordOf(item), mine.text_first_met));
      }
    });
    results[i] = {thread, Keep(mine.text_numbers, mine.numbers),
                  Keep(mine.text_first_met, mine.first_met)};
  };
  OnThreads(texts.size(), threads, prepare, work, ready);
}

std::vector<std::pair<std::string, uint64_t>> FrequenciesMany(
    kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
    const std::vector<std::string_view> &texts, unsigned jobs, const prepare_t &prepare) {
  const unsigned threads = ThreadsFor(texts.size(), jobs);
  std::vector<std::unordered_map<std::string, uint64_t>> counts(threads);
  const auto work = [&](size_t i, unsigned thread) {
    ForEachPiece(texts[i], [&](std::string_view piece, size_t) {
      for (const kavri_cwseg_rawword_t &item : CutPiece(handle, options, piece)) {
        ++counts[thread][std::string(WordOf(item))];
      }
    });
  };
  OnThreads(texts.size(), threads, prepare, work, [](size_t, size_t) {});
  for (unsigned t = 1; t < threads; ++t) {
    for (auto &[word, count] : counts[t]) counts[0][word] += count;
  }
  std::vector<std::pair<std::string, uint64_t>> sorted(counts[0].begin(), counts[0].end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

}  // namespace pycwseg
