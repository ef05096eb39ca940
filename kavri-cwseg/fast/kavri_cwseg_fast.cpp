// Placeholder: forwards to friso until the compiled engine lands.
#include "kavri_cwseg_fast.h"

#include <new>

// Each segmentation call ends in the friso algorithm held as friso_: Segment and RawSegment go
// through Segmenting and RawSegmenting, which pass the set-up, options and text on unchanged.
// Compile takes nothing from its set-up, so the object keeps none of it, and each call must bring
// the friso_init to segment with.
std::unique_ptr<kavri_cwseg_algimpl_fast_t> kavri_cwseg_algimpl_fast_t::Compile(
    const kavri_friso_init_t & /*friso_init*/) {
  // make_unique could not reach the private constructor; a heap with no room for the object gives
  // NULL here, not an exception.
  return std::unique_ptr<kavri_cwseg_algimpl_fast_t>(new (std::nothrow) kavri_cwseg_algimpl_fast_t);
}

kavri_cwseg_freq_map_ptr kavri_cwseg_algimpl_fast_t::Segment(const kavri_friso_init_t *friso_init,
                                                             const kavri_cwseg_options_t *options,
                                                             const char *text,
                                                             uint64_t text_len) const {
  return Segmenting(friso_init, options, text, text_len);
}

kavri_cwseg_freq_map_ptr kavri_cwseg_algimpl_fast_t::Segmenting(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t text_len) const {
  return friso_.Segmenting(friso_init, options, text, text_len);
}

kavri_cwseg_token_seq_ptr kavri_cwseg_algimpl_fast_t::RawSegment(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t text_len) const {
  return RawSegmenting(friso_init, options, text, text_len);
}

kavri_cwseg_token_seq_ptr kavri_cwseg_algimpl_fast_t::RawSegmenting(
    const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options, const char *text,
    uint64_t text_len) const {
  return friso_.RawSegmenting(friso_init, options, text, text_len);
}
