// The nine segmentation calls behind one signature, grouped into roads: one
// encoding pair with its raw call, its word-frequency call and their release
// calls.  kavri_cwseg_seg and its second name kavri_cwseg_seg_ucs2 each get a
// road, so every exported call is on one.  Shared by bad_input_test and
// fuzz/segment_fuzz.cpp.
#ifndef KAVRI_HARDENING_SEGMENT_ROADS_H
#define KAVRI_HARDENING_SEGMENT_ROADS_H

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "kavri_cwseg.h"
#include "result_invariants.h"

namespace kavri_hardening {

using raw_call_t = int32_t (*)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const void *,
                               uint64_t, kavri_cwseg_rawword_t **, uint64_t *);
using freq_call_t = int32_t (*)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const void *,
                                uint64_t, kavri_cwseg_wordfreq_list_t **);

template <class Char, int32_t (*Call)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                      const Char *, uint64_t, kavri_cwseg_rawword_t **, uint64_t *)>
int32_t RawCall(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
                const void *text, uint64_t text_len, kavri_cwseg_rawword_t **pitems,
                uint64_t *pcount) {
  return Call(handle, options, static_cast<const Char *>(text), text_len, pitems, pcount);
}

template <class Char, int32_t (*Call)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                      const Char *, uint64_t, kavri_cwseg_wordfreq_list_t **)>
int32_t FreqCall(kavri_cwseg_handle_t *handle, const kavri_cwseg_options_t *options,
                 const void *text, uint64_t text_len, kavri_cwseg_wordfreq_list_t **result) {
  return Call(handle, options, static_cast<const Char *>(text), text_len, result);
}

struct road_t {
  const char *raw_name;
  const char *freq_name;
  encoding_t in;
  encoding_t out;
  raw_call_t raw;
  freq_call_t freq;
  int32_t (*recycle_raw)(kavri_cwseg_rawword_t **, uint64_t);
  int32_t (*recycle_freq)(kavri_cwseg_wordfreq_list_t **);
};

inline constexpr road_t kRoads[] = {
    {"kavri_cwseg_seg_ucs2_raw", "kavri_cwseg_seg", encoding_t::ucs2, encoding_t::ucs2,
     RawCall<uint16_t, kavri_cwseg_seg_ucs2_raw>, FreqCall<uint16_t, kavri_cwseg_seg>,
     kavri_cwseg_recycle_raw, kavri_cwseg_recycle},
    {"kavri_cwseg_seg_ucs2_raw", "kavri_cwseg_seg_ucs2", encoding_t::ucs2, encoding_t::ucs2,
     RawCall<uint16_t, kavri_cwseg_seg_ucs2_raw>, FreqCall<uint16_t, kavri_cwseg_seg_ucs2>,
     kavri_cwseg_recycle_raw, kavri_cwseg_recycle},
    {"kavri_cwseg_seg_ucs2_to_utf8_raw", "kavri_cwseg_seg_ucs2_to_utf8", encoding_t::ucs2,
     encoding_t::utf8, RawCall<uint16_t, kavri_cwseg_seg_ucs2_to_utf8_raw>,
     FreqCall<uint16_t, kavri_cwseg_seg_ucs2_to_utf8>, kavri_cwseg_recycle_utf8_raw,
     kavri_cwseg_recycle_utf8},
    {"kavri_cwseg_seg_utf8_raw", "kavri_cwseg_seg_utf8", encoding_t::utf8, encoding_t::utf8,
     RawCall<char, kavri_cwseg_seg_utf8_raw>, FreqCall<char, kavri_cwseg_seg_utf8>,
     kavri_cwseg_recycle_utf8_raw, kavri_cwseg_recycle_utf8},
    {"kavri_cwseg_seg_utf8_2_ucs2_raw", "kavri_cwseg_seg_utf8_2_ucs2", encoding_t::utf8,
     encoding_t::ucs2, RawCall<char, kavri_cwseg_seg_utf8_2_ucs2_raw>,
     FreqCall<char, kavri_cwseg_seg_utf8_2_ucs2>, kavri_cwseg_recycle_raw, kavri_cwseg_recycle},
};
inline constexpr size_t kRoadCount = std::size(kRoads);

// The road that takes the same text as `road` and gives UTF-8 words.
inline const road_t &Utf8WordsRoad(const road_t &road) {
  for (const road_t &other : kRoads) {
    if (other.in == road.in && other.out == encoding_t::utf8) return other;
  }
  return road;  // not reached: every text encoding has such a road
}

}  // namespace kavri_hardening

#endif  // KAVRI_HARDENING_SEGMENT_ROADS_H
