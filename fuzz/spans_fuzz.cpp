// libFuzzer target for the four span calls.
//
// Input: byte 0 chooses the text's encoding (bit 0: UCS-2, else UTF-8) and
// the converter context (bit 1: replacing, else strict).  Byte 1 chooses the
// options: bits 0-2 clr_digit, clr_alpha, clr_alnum, bit 5 a NULL options
// pointer instead.  The other bytes are the text; UCS-2 text is read as
// 16-bit units in machine order, and an odd last byte is dropped.
//
// Both span calls of the encoding run beside their raw calls, and every
// result must keep the span rules (tests/support/span_rules.h): the raw
// call's words and return code exactly, spans in bounds that stop before
// the first NUL, in order and apart (the default configuration has no
// secondary split), each holding its word once the joiner's drops are taken
// out and friso's folding applied, and the calls with UCS-2 words giving the
// places of the calls with UTF-8 words.  In ill-formed UTF-8, which friso
// reads as it likes, only the bounds are held.  What follows a NUL changes
// nothing.
// Results are released; LeakSanitizer reports anything left behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kavri_cscvt.h"
#include "kavri_cwseg.h"
#include "span_rules.h"

namespace {

void *g_replacing_ctx = nullptr;
kavri_cwseg_handle_t *g_strict = nullptr;
kavri_cwseg_handle_t *g_replacing = nullptr;

[[noreturn]] void Fail(const char *call, const std::string &what) {
  std::fprintf(stderr, "spans_fuzz: %s: %s\n", call, what.c_str());
  std::abort();
}

using span_call_t = int32_t (*)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const void *,
                                uint64_t, kavri_cwseg_span_t **, uint64_t *);
using raw_call_t = int32_t (*)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const void *,
                               uint64_t, kavri_cwseg_rawword_t **, uint64_t *);

template <class Char, class Item,
          int32_t (*Call)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const Char *,
                          uint64_t, Item **, uint64_t *)>
int32_t Erased(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options, const void *text,
               uint64_t text_len, Item **pitems, uint64_t *pcount) {
  return Call(handle, options, static_cast<const Char *>(text), text_len, pitems, pcount);
}

struct pair_t {
  const char *name;
  bool ucs2_in;
  bool ucs2_out;
  span_call_t spans;
  raw_call_t raw;
  int32_t (*recycle_spans)(kavri_cwseg_span_t **, uint64_t);
  int32_t (*recycle_raw)(kavri_cwseg_rawword_t **, uint64_t);
};

const pair_t kPairs[] = {
    {"kavri_cwseg_seg_ucs2_to_utf8_spans", true, false,
     Erased<uint16_t, kavri_cwseg_span_t, kavri_cwseg_seg_ucs2_to_utf8_spans>,
     Erased<uint16_t, kavri_cwseg_rawword_t, kavri_cwseg_seg_ucs2_to_utf8_raw>,
     kavri_cwseg_recycle_utf8_spans, kavri_cwseg_recycle_utf8_raw},
    {"kavri_cwseg_seg_ucs2_spans", true, true,
     Erased<uint16_t, kavri_cwseg_span_t, kavri_cwseg_seg_ucs2_spans>,
     Erased<uint16_t, kavri_cwseg_rawword_t, kavri_cwseg_seg_ucs2_raw>, kavri_cwseg_recycle_spans,
     kavri_cwseg_recycle_raw},
    {"kavri_cwseg_seg_utf8_spans", false, false,
     Erased<char, kavri_cwseg_span_t, kavri_cwseg_seg_utf8_spans>,
     Erased<char, kavri_cwseg_rawword_t, kavri_cwseg_seg_utf8_raw>, kavri_cwseg_recycle_utf8_spans,
     kavri_cwseg_recycle_utf8_raw},
    {"kavri_cwseg_seg_utf8_2_ucs2_spans", false, true,
     Erased<char, kavri_cwseg_span_t, kavri_cwseg_seg_utf8_2_ucs2_spans>,
     Erased<char, kavri_cwseg_rawword_t, kavri_cwseg_seg_utf8_2_ucs2_raw>,
     kavri_cwseg_recycle_spans, kavri_cwseg_recycle_raw},
};

// A word's bytes: UTF-8 as given, UCS-2 as its units' bytes.
std::string Bytes(bool ucs2, const void *word, uint32_t length) {
  if (word == nullptr) return std::string();
  const size_t size = ucs2 ? size_t{length} * 2 : length;
  return std::string(static_cast<const char *>(word), size);
}

struct result_t {
  int32_t rc = -1;
  std::vector<std::string> words;  // bytes
  std::vector<uint32_t> pos;
  std::vector<kavri_test::span_place_t> places;
};

// The span call and its raw call on text[0, n): the span call's result,
// after checking that it is the raw call's with places.
result_t Run(const pair_t &pair, kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
             const void *text, uint64_t n) {
  result_t out;
  kavri_cwseg_span_t *spans = nullptr;
  uint64_t count = 0xC0FFEE;
  out.rc = pair.spans(handle, options, text, n, &spans, &count);
  if (out.rc != 0 && (spans != nullptr || count != 0xC0FFEE)) {
    Fail(pair.name, "a failed call changed the caller's variables");
  }
  for (uint64_t i = 0; out.rc == 0 && i < count; ++i) {
    out.words.push_back(Bytes(pair.ucs2_out, spans[i].word, spans[i].length));
    out.pos.push_back(spans[i].pos);
    out.places.push_back({spans[i].start, spans[i].end});
  }
  if (out.rc == 0) pair.recycle_spans(&spans, count);

  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t raw_count = 0;
  const int32_t raw_rc = pair.raw(handle, options, text, n, &items, &raw_count);
  if (raw_rc != out.rc) Fail(pair.name, "not the raw call's return code");
  if (raw_rc != 0) return out;
  if (raw_count != out.words.size()) Fail(pair.name, "not the raw call's number of words");
  for (uint64_t i = 0; i < raw_count; ++i) {
    if (Bytes(pair.ucs2_out, items[i].word, items[i].length) != out.words[i] ||
        items[i].pos != out.pos[i]) {
      Fail(pair.name, "word " + std::to_string(i) + " is not the raw call's");
    }
  }
  pair.recycle_raw(&items, raw_count);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  if (kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &g_replacing_ctx) != 0 ||
      kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &g_strict) != 0 ||
      kavri_cwseg_init(KAVRI_CONF_DIR, g_replacing_ctx, &g_replacing) != 0) {
    std::fprintf(stderr, "spans_fuzz: cannot load %sfriso.ini\n", KAVRI_CONF_DIR);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const bool ucs2 = (data[0] & 1) != 0;
  kavri_cwseg_handle_t *handle = (data[0] & 2) != 0 ? g_replacing : g_strict;
  const kavri_cwseg_options_t flags{data[1] & 1u, (data[1] >> 1) & 1u, (data[1] >> 2) & 1u};
  const kavri_cwseg_options_t *options = (data[1] & 0x20) != 0 ? nullptr : &flags;

  std::vector<uint16_t> units((size - 2) / 2);
  if (!units.empty()) std::memcpy(units.data(), data + 2, units.size() * 2);
  const char *bytes = reinterpret_cast<const char *>(data + 2);
  const void *text = ucs2 ? static_cast<const void *>(units.data()) : bytes;
  const uint64_t n = ucs2 ? units.size() : size - 2;
  if (n == 0) return 0;
  const kavri_test::span_text_t read = ucs2 ? kavri_test::span_text_t::Ucs2(units.data(), n)
                                            : kavri_test::span_text_t::Utf8(bytes, n);

  // Ill-formed UTF-8 is segmented as friso reads it, which may take a byte
  // twice or out of order: there only the bounds hold.
  const bool well_formed =
      ucs2 || kavri_test::IsWellFormedUtf8(std::string(bytes, std::find(bytes, bytes + n, '\0')));
  std::vector<kavri_test::span_place_t> utf8_words_places;
  for (const pair_t &pair : kPairs) {
    if (pair.ucs2_in != ucs2) continue;
    const result_t got = Run(pair, handle, options, text, n);
    if (got.rc != 0) continue;
    if (well_formed) {
      const std::string broken = kavri_test::BrokenSpanRule(
          read, got.places, pair.ucs2_out ? nullptr : &got.words, /*may_nest=*/false);
      if (!broken.empty()) Fail(pair.name, broken);
    } else {
      for (const kavri_test::span_place_t &p : got.places) {
        if (!(p.start < p.end && p.end <= read.Size())) Fail(pair.name, "a span out of bounds");
      }
    }
    if (!pair.ucs2_out) {
      utf8_words_places = got.places;
    } else if (!utf8_words_places.empty()) {
      for (size_t i = 0; i < got.places.size() && i < utf8_words_places.size(); ++i) {
        if (got.places[i].start != utf8_words_places[i].start ||
            got.places[i].end != utf8_words_places[i].end) {
          Fail(pair.name, "not the places of the UTF-8 words");
        }
      }
    }
    // The text cut at its first NUL gives the same.
    if (read.Size() < n && read.Size() != 0) {
      const result_t cut = Run(pair, handle, options, text, read.Size());
      if (cut.rc != got.rc || cut.words != got.words) Fail(pair.name, "words after a NUL count");
      for (size_t i = 0; i < cut.places.size(); ++i) {
        if (cut.places[i].start != got.places[i].start || cut.places[i].end != got.places[i].end) {
          Fail(pair.name, "places after a NUL count");
        }
      }
    }
  }
  return 0;
}
