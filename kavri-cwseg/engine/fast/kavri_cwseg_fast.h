// The fast engine: a second algorithm behind the engine's interface that
// gives exactly friso's words.  It is compiled once from what friso loaded
// (its lexicon tables and the settings of friso.ini) and is then only read,
// so every call shares it without a lock.  Internal to the library.
//
// Covered: friso.mode 1 (simple) and every mode but 3 (complex), max_len 1
// to 32, mix_len, clr_stw, keep_urec, en_sseg, st_minl, kpuncs of up to 12
// characters, and r_name, lna_len, nthreshold and spx_out (which friso reads
// but, without synonyms, never uses to cut).  Not covered, so that friso
// stays in charge of the whole process: friso.mode = 3 (detect),
// friso.charset other than 0 (UTF-8), add_syn other than 0, max_len 0 or
// above 32, and a kpuncs value of 13 characters or more.
// A text whose last byte could open a three-byte character (0xE0 to 0xEF)
// goes to friso whole: friso reads past its terminator there.
#ifndef KAVRI_CWSEG_FAST_H
#define KAVRI_CWSEG_FAST_H

#include <memory>

#include "engine/friso/kavri_cwseg_friso.h"

namespace kavri_fast {
struct compiled_t;
}

class kavri_cwseg_algimpl_fast_t final : public kavri_cwseg_algimpl_interface_t {
 public:
  ~kavri_cwseg_algimpl_fast_t() override;

  // Compiles the lexicon and settings that `friso_init` (ready) holds.  NULL
  // when its configuration uses a setting this engine does not cover; friso
  // then stays in charge.  Reports an exhausted heap.
  static std::unique_ptr<kavri_cwseg_algimpl_fast_t> Compile(const kavri_friso_init_t &friso_init);
  // The first setting of `friso_init` that this engine does not cover, as
  // friso.ini names it ("friso.mode = 3"), or NULL when it covers them all.
  static const char *UncoveredSetting(const kavri_friso_init_t &friso_init);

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
  kavri_cwseg_algimpl_fast_t();

  std::unique_ptr<kavri_fast::compiled_t> compiled_;
  kavri_cwseg_algimpl_friso_t friso_;  // for the texts friso keeps
};

#endif  // KAVRI_CWSEG_FAST_H
