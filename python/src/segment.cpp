// One text, or many on several threads, through the UTF-8 calls.
#include "segment.h"

#include <atomic>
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

std::vector<raw_words_t> CutMany(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t &options,
                                 const std::vector<std::string_view> &texts, unsigned jobs) {
  std::vector<raw_words_t> results(texts.size());
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto work = [&]() {
    try {
      for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < texts.size();) {
        results[i] = Cut(handle, options, texts[i]);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> guard(failure_lock);
      if (!failure) failure = std::current_exception();
      next.store(texts.size());
    }
  };
  const size_t threads = std::min<size_t>(jobs == 0 ? 1 : jobs, texts.size());
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error &) {
      break;  // the threads made so far, and this one, do the work
    }
  }
  work();
  for (std::thread &helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  return results;
}

}  // namespace pycwseg
