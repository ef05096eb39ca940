// libFuzzer target for the nine segmentation calls.
//
// Input: byte 0 chooses the road, that is the encoding pair and with it a raw
// call and a word-frequency call (0: ucs2_raw + seg, 1: ucs2_raw + seg_ucs2,
// 2: ucs2_to_utf8_raw + seg_ucs2_to_utf8, 3: utf8_raw + seg_utf8,
// 4: utf8_2_ucs2_raw + seg_utf8_2_ucs2).  Byte 1 chooses the options:
//   bits 0-2  clr_digit, clr_alpha, clr_alnum on or off
//   bits 3-4  the value an "on" flag holds: 1, 2, 0x80000000, 0xFFFFFFFF
//   bit 5     a NULL options pointer instead
//   bit 6     the replacing converter context instead of the strict one
// The other bytes are the text; for UCS-2 roads they are read as 16-bit units
// in machine order, and an odd last byte is dropped.
//
// Both calls of the road run on the same text, and every result is checked
// against the invariants of tests/hardening/result_invariants.h: structure,
// a word's length that holds no NUL (it counts text, never friso's reads
// past it), well-formed words whenever friso saw well-formed text, order and
// totals of the frequencies, no two items of a frequency table equal, raw
// and frequency results describing the same words, the options respected.
// A UCS-2-word table is the UTF-8-word table of the same text converted,
// with items whose words became equal merged in its order.  UCS-2 text is
// judged as the host gave it, before its lines are joined: with a strict
// context a lone surrogate there fails both calls, and no word holds a
// character above U+FFFF that the text does not hold as a pair.  A text that
// holds a NUL must give what its cut at the first NUL gives.  Failures must
// leave the host's variables as they were.  Results are released;
// LeakSanitizer reports anything left behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kavri_cscvt.h"
#include "kavri_cwseg.h"
#include "result_invariants.h"
#include "segment_roads.h"

using kavri_hardening::encoding_t;
using kavri_hardening::kRoadCount;
using kavri_hardening::kRoads;
using kavri_hardening::road_t;

namespace {

[[noreturn]] void Fail(const road_t &road, const std::string &what) {
  std::fprintf(stderr, "segment_fuzz: %s / %s: %s\n", road.raw_name, road.freq_name, what.c_str());
  std::abort();
}

#define FUZZ_CHECK(road, cond)                         \
  do {                                                 \
    if (!(cond)) Fail((road), "check failed: " #cond); \
  } while (0)

constexpr uint32_t kOnValues[] = {1u, 2u, 0x80000000u, 0xFFFFFFFFu};

// The engine is built once per process; one handle per converter mode.
void *g_replacing_ctx = nullptr;
kavri_cwseg_handle_t *g_strict = nullptr;
kavri_cwseg_handle_t *g_replacing = nullptr;

struct case_t {
  const road_t *road;
  kavri_cwseg_options_t options;
  bool null_options;
  bool replacing;
  const void *text;  // points into `units` or the fuzzer's bytes
  uint64_t text_len;
};

// Both calls of the road on the first `n` units of the case's text.
kavri_hardening::digest_t DigestOf(const case_t &c, uint64_t n) {
  const road_t &road = *c.road;
  kavri_cwseg_handle_t *handle = c.replacing ? g_replacing : g_strict;
  const kavri_cwseg_options_t *options = c.null_options ? nullptr : &c.options;
  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = 0;
  kavri_cwseg_wordfreq_list_t *list = nullptr;
  const int32_t raw_rc = road.raw(handle, options, c.text, n, &items, &count);
  const int32_t freq_rc = road.freq(handle, options, c.text, n, &list);
  const kavri_hardening::digest_t digest =
      kavri_hardening::Digest(road.out, raw_rc, items, count, freq_rc, list);
  if (raw_rc == 0) road.recycle_raw(&items, count);
  if (freq_rc == 0) road.recycle_freq(&list);
  return digest;
}

void CheckRoad(const case_t &c) {
  const road_t &road = *c.road;
  kavri_cwseg_handle_t *handle = c.replacing ? g_replacing : g_strict;
  const kavri_cwseg_options_t *options = c.null_options ? nullptr : &c.options;

  constexpr uint64_t kUntouched = 0xC0FFEEull;
  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = kUntouched;
  const int32_t raw_rc = road.raw(handle, options, c.text, c.text_len, &items, &count);
  kavri_cwseg_wordfreq_list_t *list = nullptr;
  const int32_t freq_rc = road.freq(handle, options, c.text, c.text_len, &list);

  FUZZ_CHECK(road, raw_rc == 0 || raw_rc == -1);
  FUZZ_CHECK(road, freq_rc == 0 || freq_rc == -1);
  if (raw_rc != 0) FUZZ_CHECK(road, items == nullptr && count == kUntouched);
  if (freq_rc != 0) FUZZ_CHECK(road, list == nullptr);

  const size_t n = static_cast<size_t>(c.text_len);
  if (n == 0) {
    FUZZ_CHECK(road, raw_rc == -1 && freq_rc == -1);
    return;
  }
  const bool convertible =
      road.in == encoding_t::utf8 ||
      kavri_hardening::Ucs2Convertible(static_cast<const uint16_t *>(c.text), n, c.replacing);
  const bool well_formed = kavri_hardening::EngineTextWellFormed(road.in, c.text, n);
  // A strict converter refuses an ill-formed UCS-2 text whole, also when
  // joining its lines would have paired its lone surrogates.
  if (!convertible) FUZZ_CHECK(road, raw_rc == -1 && freq_rc == -1);
  // Every word of a well-formed text converts, so only an ill-formed word in
  // strict mode can make the frequency call fail.
  const bool words_convert = road.out == encoding_t::utf8 || well_formed || c.replacing;
  if (convertible && words_convert) FUZZ_CHECK(road, freq_rc == 0);

  std::string bad;
  if (raw_rc == 0) bad = kavri_hardening::CheckRaw(road.out, items, count, well_formed, options);
  if (bad.empty() && freq_rc == 0) {
    bad = kavri_hardening::CheckFrequencies(road.out, list, well_formed, options);
  }
  if (bad.empty()) {
    bad =
        kavri_hardening::CheckAgreement(road.out, raw_rc, items, count, freq_rc, list, well_formed);
  }
  // UCS-2 words: the UTF-8-word record of the same text, converted, with
  // equal words merged in its order.
  if (bad.empty() && freq_rc == 0 && road.out == encoding_t::ucs2) {
    const road_t &sibling = kavri_hardening::Utf8WordsRoad(road);
    kavri_cwseg_wordfreq_list_t *utf8 = nullptr;
    FUZZ_CHECK(road, sibling.freq(handle, options, c.text, c.text_len, &utf8) == 0);
    bad = kavri_hardening::CheckUcs2RecordAgainstUtf8(c.replacing ? g_replacing_ctx : nullptr, list,
                                                      utf8);
    sibling.recycle_freq(&utf8);
  }
  if (bad.empty() && road.in == encoding_t::ucs2) {
    bad = kavri_hardening::CheckSupplementaryFromText(
        kavri_hardening::Digest(road.out, raw_rc, items, count, freq_rc, list),
        static_cast<const uint16_t *>(c.text), n);
  }
  if (!bad.empty()) Fail(road, bad);

  // Nothing after the first NUL matters.
  const size_t cut = kavri_hardening::FirstNul(road.in, c.text, n);
  if (cut != 0 && cut < n) {
    const kavri_hardening::digest_t whole =
        kavri_hardening::Digest(road.out, raw_rc, items, count, freq_rc, list);
    FUZZ_CHECK(road, DigestOf(c, cut) == whole);
  }

  if (raw_rc == 0) {
    FUZZ_CHECK(road, road.recycle_raw(&items, count) == 0 && items == nullptr);
  }
  if (freq_rc == 0) FUZZ_CHECK(road, road.recycle_freq(&list) == 0 && list == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  if (kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &g_replacing_ctx) != 0 ||
      kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &g_strict) != 0 ||
      kavri_cwseg_init(KAVRI_CONF_DIR, g_replacing_ctx, &g_replacing) != 0) {
    std::fprintf(stderr, "segment_fuzz: cannot initialise the engine from %s\n", KAVRI_CONF_DIR);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  case_t c{};
  c.road = &kRoads[data[0] % kRoadCount];
  const uint8_t choice = data[1];
  const uint32_t on = kOnValues[(choice >> 3) & 3];
  c.options.clr_digit = (choice & 1) ? on : 0;
  c.options.clr_alpha = (choice & 2) ? on : 0;
  c.options.clr_alnum = (choice & 4) ? on : 0;
  c.null_options = (choice & 0x20) != 0;
  c.replacing = (choice & 0x40) != 0;

  const uint8_t *text = data + 2;
  const size_t text_size = size - 2;
  std::vector<uint16_t> units;  // aligned copy for the UCS-2 roads
  std::vector<char> bytes;      // exact-size copy, so ASan sees any over-read
  if (c.road->in == encoding_t::ucs2) {
    units.resize(text_size / 2);
    if (!units.empty()) std::memcpy(units.data(), text, units.size() * 2);
    c.text = units.empty() ? static_cast<const void *>(text) : units.data();
    c.text_len = units.size();
  } else {
    bytes.assign(text, text + text_size);
    c.text = bytes.empty() ? static_cast<const void *>(text) : bytes.data();
    c.text_len = bytes.size();
  }
  CheckRoad(c);
  return 0;
}
