// Segmentation through the public calls: UTF-8 text through the UTF-8
// calls, UTF-16 text through the UCS-2 calls that return UTF-8 words, so the
// output is UTF-8 whatever came in.
#include "segmenter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>
#include <variant>

#include "configuration.h"
#include "platform.h"

namespace cwseg {
namespace {

// Owners of the library's results, each released with its own call.
class raw_result_t {
 public:
  raw_result_t() = default;
  raw_result_t(const raw_result_t &) = delete;
  raw_result_t &operator=(const raw_result_t &) = delete;
  ~raw_result_t() { kavri_cwseg_recycle_utf8_raw(&items, count); }

  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = 0;
};

class span_result_t {
 public:
  span_result_t() = default;
  span_result_t(const span_result_t &) = delete;
  span_result_t &operator=(const span_result_t &) = delete;
  ~span_result_t() { kavri_cwseg_recycle_utf8_spans(&items, count); }

  kavri_cwseg_span_t *items = nullptr;
  uint64_t count = 0;
};

struct list_deleter_t {
  void operator()(kavri_cwseg_wordfreq_list_t *list) const { kavri_cwseg_recycle_utf8(&list); }
};
using list_ptr = std::unique_ptr<kavri_cwseg_wordfreq_list_t, list_deleter_t>;

// The calls for one encoding of the text; the words come back in UTF-8.
template <class Char>
struct calls_t {
  using char_type = Char;
  int32_t (*raw)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const Char *, uint64_t,
                 kavri_cwseg_rawword_t **, uint64_t *);
  int32_t (*spans)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const Char *, uint64_t,
                   kavri_cwseg_span_t **, uint64_t *);
  int32_t (*frequencies)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const Char *,
                         uint64_t, kavri_cwseg_wordfreq_list_t **);
  bool converts;  // whether the converter reads the text, and may refuse it
};

constexpr calls_t<char> kUtf8Calls{kavri_cwseg_seg_utf8_raw, kavri_cwseg_seg_utf8_spans,
                                   kavri_cwseg_seg_utf8, false};
constexpr calls_t<uint16_t> kUtf16Calls{kavri_cwseg_seg_ucs2_to_utf8_raw,
                                        kavri_cwseg_seg_ucs2_to_utf8_spans,
                                        kavri_cwseg_seg_ucs2_to_utf8, true};

constexpr uint16_t kSwappedByteOrderMark = 0xFFFE;

// Appends the words of the library's `items` to `out`, one block for their
// bytes; `complete` fills in what a word takes from its item beyond its text
// and part of speech.
template <class Item, class Complete>
void TakeItems(const Item *items, uint64_t count, segmented_t &out, Complete complete) {
  size_t bytes = 0;
  for (uint64_t i = 0; i < count; ++i) bytes += items[i].length;
  size_t at = out.text.size();
  out.text.resize(at + bytes);
  out.words.reserve(out.words.size() + count);
  for (uint64_t i = 0; i < count; ++i) {
    const Item &item = items[i];
    CopyBytes(&out.text[at], static_cast<const char *>(item.word), item.length);
    word_t &word = out.words.emplace_back();
    word.at = at;
    word.size = item.length;
    word.pos = item.pos;
    complete(word, item);
    at += item.length;
  }
}

// The first NUL of [begin, end), or `end`.
const char *FindNul(const char *begin, const char *end) {
  const void *nul = std::memchr(begin, 0, static_cast<size_t>(end - begin));
  return nul != nullptr ? static_cast<const char *>(nul) : end;
}
const uint16_t *FindNul(const uint16_t *begin, const uint16_t *end) {
  return std::find(begin, end, uint16_t{0});
}

// Calls `run` on each run of the text between NULs that is not empty, in
// order, until one fails.
template <class Char, class Run>
status_t EachRun(const Char *text, uint64_t length, Run run) {
  const Char *const end = text + length;
  for (const Char *begin = text;;) {
    const Char *const nul = FindNul(begin, end);
    if (nul > begin) {
      const status_t status = run(begin, static_cast<uint64_t>(nul - begin));
      if (status != status_t::ok) return status;
    }
    if (nul == end) return status_t::ok;
    begin = nul + 1;
  }
}

// The library reads a UTF-16 text that starts with U+FFFE in the other
// byte order; such a text cannot be handed over as it is.
bool StartsSwapped(const char * /*text*/) { return false; }
bool StartsSwapped(const uint16_t *text) { return text[0] == kSwappedByteOrderMark; }

// The part of speech and count of a word summed over several runs.
struct sum_t {
  uint32_t pos = 0;
  uint64_t freq = 0;
};

// The frequencies of several runs summed, in ascending byte order, as in
// one list of the library's.
void AddFrequencies(const segmented_t &run, std::map<std::string, sum_t, std::less<>> &sums) {
  for (const word_t &word : run.words) {
    const std::string_view text = run.Text(word);
    auto at = sums.find(text);
    if (at == sums.end()) at = sums.emplace(std::string(text), sum_t{word.pos, 0}).first;
    at->second.freq += word.freq;
  }
}

void TakeFrequencies(const std::map<std::string, sum_t, std::less<>> &sums, segmented_t &out) {
  out.words.reserve(sums.size());
  for (const auto &[text, sum] : sums) {
    out.max_freq = std::max(out.max_freq, sum.freq);
    out.sum_freq += sum.freq;
    out.Add(text, sum.pos, sum.freq);
  }
}

}  // namespace

word_t &segmented_t::Add(std::string_view bytes, uint32_t pos, uint64_t freq) {
  word_t &word = words.emplace_back();
  word.at = text.size();
  word.size = static_cast<uint32_t>(bytes.size());
  word.pos = pos;
  word.freq = freq;
  text.append(bytes);
  return word;
}

void segmented_t::Append(const segmented_t &other, uint64_t shift) {
  const size_t at = text.size();
  text += other.text;
  words.reserve(words.size() + other.words.size());
  for (word_t word : other.words) {
    word.at += at;
    word.start += shift;
    word.end += shift;
    words.push_back(word);
  }
}

void segmented_t::Clear() {
  words.clear();
  text.clear();
  max_freq = sum_freq = 0;
}

std::optional<segmenter_t> segmenter_t::Open(const std::string &conf_dir, bool replace_invalid,
                                             const kavri_cwseg_options_t &filters,
                                             std::string &error) {
  segmenter_t session;
  session.filters_ = filters;
  if (replace_invalid) {
    void *ctx = nullptr;
    if (kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &ctx) != 0) {
      error = "cannot create a replacing converter";
      return std::nullopt;
    }
    session.replacing_.reset(ctx);
  }
  kavri_cwseg_handle_t *handle = nullptr;
  if (kavri_cwseg_init(LibraryPath(conf_dir).c_str(), session.replacing_.get(), &handle) != 0) {
    error = configkit::LoadFailure(conf_dir);
    return std::nullopt;
  }
  session.handle_.reset(handle);
  return session;
}

std::string segmenter_t::EngineName() const {
  const char *name = nullptr;
  if (kavri_cwseg_engine_name(handle_.get(), &name) != 0) return "unknown";
  return name;
}

status_t segmenter_t::Segment(text_view_t text, bool raw, segmented_t &out, bool offsets) const {
  out.Clear();
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    return Runs(kUtf8Calls, bytes->data(), bytes->size(), raw, offsets, out);
  }
  const utf16_view_t units = std::get<utf16_view_t>(text);
  return Runs(kUtf16Calls, units.data, units.size, raw, offsets, out);
}

// The runs between NULs one by one; one run, the usual case, straight into
// `out`.
template <class Calls>
status_t segmenter_t::Runs(const Calls &calls, const typename Calls::char_type *text,
                           uint64_t length, bool raw, bool offsets, segmented_t &out) const {
  if (FindNul(text, text + length) == text + length) {
    return Run(calls, text, length, raw, offsets, out);
  }
  std::map<std::string, sum_t, std::less<>> sums;
  segmented_t run;
  const status_t status = EachRun(text, length, [&](const auto *begin, uint64_t size) {
    run.Clear();
    const status_t status = Run(calls, begin, size, raw, offsets, run);
    if (status != status_t::ok) return status;
    if (raw) {
      // Places in the run, as places in the text.
      out.Append(run, offsets ? static_cast<uint64_t>(begin - text) : 0);
    } else {
      AddFrequencies(run, sums);
    }
    return status_t::ok;
  });
  if (status != status_t::ok) return status;
  if (!raw) TakeFrequencies(sums, out);
  return status_t::ok;
}

status_t segmenter_t::Segment(text_view_t text, raw_sink_t &sink) const {
  const auto each_run = [this, &sink](const auto &calls, const auto *begin, uint64_t length) {
    return EachRun(begin, length, [this, &calls, &sink](const auto *run, uint64_t size) {
      if (StartsSwapped(run)) return status_t::starts_with_fffe;
      return RunRaw(calls, run, size, [&sink](const kavri_cwseg_rawword_t *items, uint64_t count) {
        sink.Take(items, count);
      });
    });
  };
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    return each_run(kUtf8Calls, bytes->data(), bytes->size());
  }
  const utf16_view_t units = std::get<utf16_view_t>(text);
  return each_run(kUtf16Calls, units.data, units.size);
}

// A raw call's items, handed to `take` while they live.
template <class Calls, class Take>
status_t segmenter_t::RunRaw(const Calls &calls, const typename Calls::char_type *text,
                             uint64_t length, Take take) const {
  raw_result_t result;
  if (calls.raw(handle_.get(), &filters_, text, length, &result.items, &result.count) != 0) {
    return Refusal(calls, text, length);
  }
  take(result.items, result.count);
  return status_t::ok;
}

// A raw call returns -1 both when no word is kept and, for UTF-16 text, when
// the converter refuses the text.  The frequency call tells the two apart:
// it succeeds with no item when nothing is kept and fails only on a refusal.
// It runs only after a raw call failed, so a text with words is segmented
// once.  UTF-8 text reaches the calls checked, so there a failed raw call
// means no word.
template <class Calls>
status_t segmenter_t::Refusal(const Calls &calls, const typename Calls::char_type *text,
                              uint64_t length) const {
  if (!calls.converts) return status_t::ok;
  kavri_cwseg_wordfreq_list_t *result = nullptr;
  if (calls.frequencies(handle_.get(), &filters_, text, length, &result) != 0) {
    return status_t::ill_formed;
  }
  const list_ptr list(result);
  return status_t::ok;
}

template <class Calls>
status_t segmenter_t::Run(const Calls &calls, const typename Calls::char_type *text,
                          uint64_t length, bool raw, bool offsets, segmented_t &out) const {
  if (StartsSwapped(text)) return status_t::starts_with_fffe;
  if (raw && offsets) {
    span_result_t result;
    if (calls.spans(handle_.get(), &filters_, text, length, &result.items, &result.count) != 0) {
      return Refusal(calls, text, length);
    }
    TakeItems(result.items, result.count, out, [](word_t &word, const kavri_cwseg_span_t &item) {
      word.start = item.start;
      word.end = item.end;
    });
    return status_t::ok;
  }
  if (raw) {
    return RunRaw(calls, text, length, [&out](const kavri_cwseg_rawword_t *items, uint64_t count) {
      TakeItems(items, count, out, [](word_t &, const kavri_cwseg_rawword_t &) {});
    });
  }
  kavri_cwseg_wordfreq_list_t *result = nullptr;
  if (calls.frequencies(handle_.get(), &filters_, text, length, &result) != 0) {
    return status_t::ill_formed;
  }
  const list_ptr list(result);
  TakeItems(list->items, list->count, out,
            [](word_t &word, const kavri_cwseg_wordfreq_t &item) { word.freq = item.freq; });
  out.max_freq = list->max_freq;
  out.sum_freq = list->sum_freq;
  return status_t::ok;
}

}  // namespace cwseg
