// The friso engine: the friso instance and configuration of the process,
// with the checks that keep friso's fixed buffers safe from friso.ini, and
// the algorithm that drives friso's own tasks.  Internal to the library.
//
// Ownership at a glance:
//   kavri_friso_init_t  owns the friso instance and configuration
#ifndef KAVRI_CWSEG_FRISO_H
#define KAVRI_CWSEG_FRISO_H

#include <cstddef>
#include <cstdint>

extern "C" {
#include <friso.h>
}

#include "engine/kavri_cwseg_engine.h"
#include "engine/kavri_singleton.h"

// ---------------------------------------------------------------------------
// friso singleton
// ---------------------------------------------------------------------------

// The friso instance and configuration of the process, loaded once from
// "<ini_dir>friso.ini" (on Windows with '/' for every '\', since friso
// finds the folder of a relative lex_dir by the last '/').  Not ready when
// the file did not load, when its lexicon holds no word, or when the path
// does not fit; it then stays in place and is never loaded again.
class kavri_friso_init_t : public kavri_singleton_t<kavri_friso_init_t> {
 public:
  // The path buffer holds the directory, "friso.ini" and a NUL.
  static constexpr size_t kPathCapacity = 1024;

  explicit kavri_friso_init_t(const char *ini_dir);
  ~kavri_friso_init_t() override;

  bool IsReady() const noexcept { return ready; }
  friso_t Friso() const noexcept { return friso; }
  friso_config_t Config() const noexcept { return config; }

 private:
  bool ready = false;
  friso_t friso = nullptr;          // owned; friso_free
  friso_config_t config = nullptr;  // owned; plain free
};

// ---------------------------------------------------------------------------
// The friso algorithm
// ---------------------------------------------------------------------------

// Drives a friso task over the text with the instance and configuration
// that each call brings; it has no state of its own.
class kavri_cwseg_algimpl_friso_t final : public kavri_cwseg_algimpl_interface_t {
 public:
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
};

#endif  // KAVRI_CWSEG_FRISO_H
