// One text, or many on several threads, through the UTF-8 calls.
#include "segment.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pycwseg {

raw_words_t::raw_words_t(raw_words_t &&other) noexcept
    : items_(std::exchange(other.items_, nullptr)), count_(std::exchange(other.count_, 0)) {}

raw_words_t &raw_words_t::operator=(raw_words_t &&other) noexcept {
  if (this != &other) {
    kavri_cwseg_recycle_utf8_raw(&items_, count_);
    items_ = std::exchange(other.items_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

raw_words_t::~raw_words_t() { kavri_cwseg_recycle_utf8_raw(&items_, count_); }

std::string_view PieceOf(std::string_view text) {
  if (text.empty() || text.back() != '\n') return text;
  text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

raw_words_t Cut(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                std::string_view text) {
  raw_words_t words;
  const std::string_view piece = PieceOf(text);
  if (piece.empty()) return words;
  // The UTF-8 calls use no converter: with well-formed text and a live
  // handle, -1 only says that no word was kept.
  // On -1 the call leaves both variables as they were: no word.
  kavri_cwseg_seg_utf8_raw(handle, &options, piece.data(), piece.size(), &words.items_,
                           &words.count_);
  return words;
}

spans_t::~spans_t() { kavri_cwseg_recycle_utf8_spans(&items_, count_); }

void Tokenize(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
              std::string_view text, spans_t &out) {
  const std::string_view piece = PieceOf(text);
  if (piece.empty()) return;
  // As for Cut(): -1 only says that no word was kept, and leaves both alone.
  kavri_cwseg_seg_utf8_spans(handle, &options, piece.data(), piece.size(), &out.items_,
                             &out.count_);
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
                 std::string_view text, frequencies_t &out) {
  out.reset();
  const std::string_view piece = PieceOf(text);
  if (piece.empty()) return true;
  kavri_cwseg_wordfreq_list_t *list = nullptr;
  if (kavri_cwseg_seg_utf8(handle, &options, piece.data(), piece.size(), &list) != 0) return false;
  out.reset(list);
  return true;
}

namespace {

// The texts of one CutMany: which are claimed by a thread, which are done.
class work_list_t {
 public:
  explicit work_list_t(size_t size) : done_(size, false) {}

  size_t Size() const { return done_.size(); }

  // The next text to segment, or Size() when there is none (or the work
  // stopped).
  size_t Claim() { return std::min(next_.fetch_add(1, std::memory_order_relaxed), Size()); }

  void Done(size_t index) {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      done_[index] = true;
    }
    changed_.notify_one();
  }

  // Stops the work with `failure`; the first one counts.
  void Fail(std::exception_ptr failure) {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      if (!failure_) failure_ = std::move(failure);
    }
    next_.store(Size());
    changed_.notify_one();
  }

  // The end of the run of done texts from `from`; with `wait`, after
  // waiting until text `from` is done.  `from` when the work failed.
  size_t DoneFrom(size_t from, bool wait) {
    std::unique_lock<std::mutex> guard(lock_);
    if (wait) changed_.wait(guard, [&] { return failure_ || done_[from]; });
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
  std::atomic<size_t> next_{0};
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<bool> done_;  // guarded by lock_
  std::exception_ptr failure_;
};

}  // namespace

void CutMany(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
             const std::vector<std::string_view> &texts, unsigned jobs,
             std::vector<raw_words_t> &results,
             const std::function<void(size_t begin, size_t end)> &ready) {
  work_list_t work(texts.size());
  // Segments the next text; false when none is left.
  const auto segment_next = [&]() {
    const size_t i = work.Claim();
    if (i == work.Size()) return false;
    results[i] = Cut(handle, options, texts[i]);
    work.Done(i);
    return true;
  };
  const auto helper = [&]() {
    try {
      while (segment_next()) {
      }
    } catch (...) {
      work.Fail(std::current_exception());
    }
  };
  // This thread segments too, and hands on what is done after each of its
  // texts; jobs - 1 threads more only segment.
  const size_t threads = std::min<size_t>(std::max(jobs, 1u), texts.size());
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(helper);
    } catch (const std::system_error &) {
      break;  // the threads made so far, and this one, do the work
    }
  }
  try {
    size_t handed = 0;
    for (bool more = true; handed < texts.size();) {
      more = more && segment_next();
      const size_t end = work.DoneFrom(handed, !more);
      if (end == handed && !more) break;  // failed
      if (end > handed) ready(handed, end);
      handed = end;
    }
  } catch (...) {
    work.Fail(std::current_exception());
  }
  for (std::thread &thread : helpers) thread.join();
  if (std::exception_ptr failure = work.Failure()) std::rethrow_exception(failure);
}

}  // namespace pycwseg
