// The fast engine: a second algorithm behind the engine's interface that
// gives exactly friso's words.  It is compiled once from what friso loaded
// (lexicon and settings) and is then only read, so every call shares it
// without a lock.  Internal to the library.
#ifndef KAVRI_CWSEG_FAST_H
#define KAVRI_CWSEG_FAST_H

#include <memory>

#include "kavri_cwseg_algimpl.h"

class kavri_cwseg_algimpl_fast_t final : public kavri_cwseg_algimpl_interface_t {
 public:
  // Compiles the lexicon and settings that `friso_init` (ready) holds.  NULL
  // when its configuration uses a setting this engine does not cover; friso
  // then stays in charge.
  static std::unique_ptr<kavri_cwseg_algimpl_fast_t> Compile(const kavri_friso_init_t &friso_init);

  kavri_cwseg_freq_map_ptr Segment(const kavri_friso_init_t *friso_init,
                                   const kavri_cwseg_options_t *options, const char *text,
                                   uint64_t text_len) const override;
  kavri_cwseg_freq_map_ptr Segmenting(const kavri_friso_init_t *friso_init,
                                      const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const override;
  kavri_cwseg_token_seq_ptr RawSegment(const kavri_friso_init_t *friso_init,
                                       const kavri_cwseg_options_t *options, const char *text,
                                       uint64_t text_len) const override;
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const override;

 private:
  kavri_cwseg_algimpl_fast_t() = default;
  kavri_cwseg_algimpl_friso_t friso_;  // placeholder until the compiled engine lands
};

#endif  // KAVRI_CWSEG_FAST_H
