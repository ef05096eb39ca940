// The engine manager: one process-wide object that chooses the engine that
// friso.ini asks for and holds it.  Above every engine; the exported calls
// reach the engine only through it.  Internal to the library.
//
// Ownership at a glance:
//   kavri_singleton_t<T>       owns the one T of the process (instance pointer)
//   kavri_cwseg_algimpl_mgr_t  owns the holder, which owns the algorithm object,
//                              and refers to the friso singleton
#ifndef KAVRI_CWSEG_MANAGER_H
#define KAVRI_CWSEG_MANAGER_H

#include <cstdint>
#include <memory>

#include "engine/friso/kavri_cwseg_friso.h"
#include "engine/kavri_cwseg_engine.h"
#include "engine/kavri_singleton.h"

// ---------------------------------------------------------------------------
// Holder
// ---------------------------------------------------------------------------

// Single owner of one algorithm object.  Forwards to it, or returns NULL when
// it holds none.
class kavri_cwseg_algimpl_holder_t {
 public:
  explicit kavri_cwseg_algimpl_holder_t(std::unique_ptr<kavri_cwseg_algimpl_interface_t> owned)
      : impl(std::move(owned)) {}

  kavri_cwseg_freq_map_ptr Segmenting(const kavri_friso_init_t *friso_init,
                                      const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const {
    return impl ? impl->Segmenting(friso_init, options, text, text_len) : nullptr;
  }
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const {
    return impl ? impl->RawSegmenting(friso_init, options, text, text_len) : nullptr;
  }

 private:
  std::unique_ptr<kavri_cwseg_algimpl_interface_t> impl;
};

// ---------------------------------------------------------------------------
// Engine manager
// ---------------------------------------------------------------------------

// The root of the engine.  Ready when the friso singleton loaded; a ready
// manager is never released and serves segmentation without a lock.
class kavri_cwseg_algimpl_mgr_t : public kavri_singleton_t<kavri_cwseg_algimpl_mgr_t> {
 public:
  explicit kavri_cwseg_algimpl_mgr_t(const char *ini_dir);
  ~kavri_cwseg_algimpl_mgr_t() override;

  bool IsReady() const noexcept { return ready; }
  // Compiles the configuration in `ini_dir` with a friso instance of its
  // own and writes its compiled lexicon file; kavri_cwseg_compile_lexicon's
  // contract and results.
  static int CompileLexicon(const char *ini_dir, const char *file);
  // Which algorithm serves the calls, as `cwseg --version` shows it: "fast",
  // "friso", or "friso (kavri.engine = fast, but <setting>)" when friso.ini
  // asks for the fast engine with a setting that it does not cover.  Lives
  // as long as the manager.
  const char *EngineName() const noexcept { return engine_name; }

  kavri_cwseg_freq_map_ptr Segmenting(const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const {
    return impl->Segmenting(friso_init, options, text, text_len);
  }
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const {
    return impl->RawSegmenting(friso_init, options, text, text_len);
  }

 private:
  bool ready = true;
  char engine_name[96] = "friso";
  kavri_friso_init_t *friso_init = nullptr;  // the singleton, when ready; not owned
  std::unique_ptr<kavri_cwseg_algimpl_holder_t> impl;
};

#endif  // KAVRI_CWSEG_MANAGER_H
