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
//
// The compiled form is also kept in a file beside friso.ini (written by
// WriteLexiconFile, kavri_cwseg_fast_lexicon_file.h); an engine mapped from
// it loads friso's tables only when a text goes to friso.
#ifndef KAVRI_CWSEG_FAST_H
#define KAVRI_CWSEG_FAST_H

#include <atomic>
#include <memory>
#include <string>

#include "engine/friso/kavri_cwseg_friso.h"
#include "kavri_mutex.h"

namespace kavri_fast {
struct compiled_t;
struct mapped_lexicon_t;
}  // namespace kavri_fast

class kavri_cwseg_algimpl_fast_t final : public kavri_cwseg_algimpl_interface_t {
 public:
  // Compiles the lexicon and settings that `friso_init` (ready) holds.  NULL
  // when its configuration uses a setting this engine does not cover; friso
  // then stays in charge.  Reports an exhausted heap.
  static std::unique_ptr<kavri_cwseg_algimpl_fast_t> Compile(const kavri_friso_init_t &friso_init);
  // The first setting of `friso_init` that this engine does not cover, as
  // friso.ini names it ("friso.mode = 3"), or NULL when it covers them all.
  static const char *UncoveredSetting(const kavri_friso_init_t &friso_init);
  // The engine of the compiled lexicon file of the configuration in
  // `ini_dir` (as kavri_cwseg_init takes it), when the file is there and
  // made from that friso.ini and lexicon; NULL otherwise, with why not in
  // `reason` (a static text).  Reports an exhausted heap.
  static std::unique_ptr<kavri_cwseg_algimpl_fast_t> Map(const char *ini_dir, const char *&reason);
  // Writes this engine's compiled form as the compiled lexicon file of the
  // configuration in `ini_dir`, the one it was compiled from: to `file`, or
  // beside its friso.ini when NULL.  NULL when written, otherwise why not (a
  // static text).
  const char *WriteLexiconFile(const char *ini_dir, const char *file) const;
  ~kavri_cwseg_algimpl_fast_t() override;

  kavri_cwseg_freq_map_ptr Segment(const kavri_friso_init_t *friso_init,
                                   const kavri_cwseg_options_t *options, const char *text,
                                   uint64_t text_len) const override;
  kavri_cwseg_freq_map_ptr Segmenting(const kavri_friso_init_t *friso_init,
                                      const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const override;
  // Every text that this engine segments itself; false for one that friso
  // keeps.
  bool CountInto(const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options,
                 const char *text, uint64_t text_len, kavri_cwseg_freq_map_t &map) const override;
  kavri_cwseg_token_seq_ptr RawSegment(const kavri_friso_init_t *friso_init,
                                       const kavri_cwseg_options_t *options, const char *text,
                                       uint64_t text_len) const override;
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const override;
  // Every text that this engine segments itself; false for one that friso
  // keeps.
  bool RawItems(const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options,
                const char *text, uint64_t text_len, kavri_cwseg_raw_items_t &items) const override;

 private:
  kavri_cwseg_algimpl_fast_t();
  // The friso instance for a text that friso keeps: `given`, or for a
  // mapped engine, which has none, one of its own on its configuration,
  // loaded on first need.  NULL when that does not load.
  const kavri_friso_init_t *FrisoFor(const kavri_friso_init_t *given) const;
  // Whether friso segments `text` (`length` bytes) for this engine: a text
  // that the engine does not cover, when friso's instance loads.
  const kavri_friso_init_t *FrisoKeeps(const kavri_friso_init_t *given, const char *text,
                                       size_t length) const;
  // Hands every kept word of `text` to `container`, room for them reserved
  // first; reports an exhausted heap at `lines`.
  template <class Container>
  void SegmentInto(Container &container, const kavri_cwseg_options_t *options, const char *text,
                   size_t length, size_t most_reserved, const kavri_cwseg_oom_lines_t &lines) const;

  std::unique_ptr<kavri_fast::mapped_lexicon_t> mapped_;    // owns compiled_ when mapped
  std::unique_ptr<kavri_fast::compiled_t> compiled_;        // when compiled here
  const kavri_fast::compiled_t *form_ = nullptr;            // the one of the two in use
  std::string ini_dir_;                                     // of a mapped engine
  mutable kavri_mutex_t lazy_lock_;                         // FrisoFor's loading
  mutable std::unique_ptr<kavri_friso_init_t> lazy_friso_;  // loaded by FrisoFor
  mutable std::atomic<const kavri_friso_init_t *> lazy_ready_{nullptr};  // once loaded
  kavri_cwseg_algimpl_friso_t friso_;  // for the texts friso keeps
};

#endif  // KAVRI_CWSEG_FAST_H
