// Segmentation through the public calls: UTF-8 text through the UTF-8
// calls, UTF-16 text through the UCS-2 calls that return UTF-8 words, so the
// output is UTF-8 whatever came in.
#include "segmenter.h"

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

std::string WordText(const void *word, uint32_t length) {
  return word == nullptr ? std::string() : std::string(static_cast<const char *>(word), length);
}

}  // namespace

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
  out = segmented_t{};
  if (const auto *bytes = std::get_if<std::string_view>(&text)) {
    return Run(kUtf8Calls, bytes->data(), bytes->size(), raw, offsets, out);
  }
  const utf16_view_t units = std::get<utf16_view_t>(text);
  // The library reads a text that starts with U+FFFE in the other byte
  // order; such a text cannot be handed over as it is.
  if (units.data[0] == kSwappedByteOrderMark) return status_t::starts_with_fffe;
  return Run(kUtf16Calls, units.data, units.size, raw, offsets, out);
}

// A raw call returns -1 both when no word is kept and, for UTF-16 text, when
// the converter refuses the text.  The frequency call tells the two apart:
// it succeeds with no item when nothing is kept and fails only on a refusal.
// It runs only after a raw call failed, so a text with words is segmented
// once.  UTF-8 text reaches the calls checked, so there a failed raw call
// means no word.
template <class Calls>
status_t segmenter_t::Run(const Calls &calls, const typename Calls::char_type *text,
                          uint64_t length, bool raw, bool offsets, segmented_t &out) const {
  if (raw && offsets) {
    span_result_t result;
    if (calls.spans(handle_.get(), &filters_, text, length, &result.items, &result.count) == 0) {
      out.words.reserve(result.count);
      for (uint64_t i = 0; i < result.count; ++i) {
        const kavri_cwseg_span_t &item = result.items[i];
        out.words.push_back(
            word_t{WordText(item.word, item.length), item.pos, 1, item.start, item.end});
      }
      return status_t::ok;
    }
    if (!calls.converts) return status_t::ok;
  } else if (raw) {
    raw_result_t result;
    if (calls.raw(handle_.get(), &filters_, text, length, &result.items, &result.count) == 0) {
      out.words.reserve(result.count);
      for (uint64_t i = 0; i < result.count; ++i) {
        const kavri_cwseg_rawword_t &item = result.items[i];
        out.words.push_back(word_t{WordText(item.word, item.length), item.pos, 1});
      }
      return status_t::ok;
    }
    if (!calls.converts) return status_t::ok;
  }
  kavri_cwseg_wordfreq_list_t *result = nullptr;
  if (calls.frequencies(handle_.get(), &filters_, text, length, &result) != 0) {
    return status_t::ill_formed;
  }
  const list_ptr list(result);
  if (raw) return status_t::ok;  // the raw call kept no word
  out.words.reserve(list->count);
  for (uint32_t i = 0; i < list->count; ++i) {
    const kavri_cwseg_wordfreq_t &item = list->items[i];
    out.words.push_back(word_t{WordText(item.word, item.length), item.pos, item.freq});
  }
  out.max_freq = list->max_freq;
  out.sum_freq = list->sum_freq;
  return status_t::ok;
}

}  // namespace cwseg
