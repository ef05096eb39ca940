// The engine manager: one process-wide object that chooses the engine that
// friso.ini asks for, holds it, and swaps and retires engines on a reload.
// Above every engine; the exported calls reach the engine only through it.
// Internal to the library.
//
// Ownership at a glance:
//   kavri_singleton_t<T>       owns the one T of the process (instance pointer)
//   kavri_cwseg_algimpl_mgr_t  owns the current engine, which owns its holder
//                              (and through it the algorithm object) and a
//                              reload's friso set-up; the first engine refers
//                              to the friso singleton, released with it
#ifndef KAVRI_CWSEG_MANAGER_H
#define KAVRI_CWSEG_MANAGER_H

#include <atomic>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <string>

#include "engine/friso/kavri_cwseg_friso.h"
#include "engine/kavri_cwseg_engine.h"
#include "engine/kavri_engine_pins.h"
#include "engine/kavri_singleton.h"
#include "kavri_mutex.h"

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
  bool CountInto(const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options,
                 const char *text, uint64_t text_len, kavri_cwseg_freq_map_t &map) const {
    return impl ? impl->CountInto(friso_init, options, text, text_len, map) : false;
  }
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_friso_init_t *friso_init,
                                          const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const {
    return impl ? impl->RawSegmenting(friso_init, options, text, text_len) : nullptr;
  }
  bool RawItems(const kavri_friso_init_t *friso_init, const kavri_cwseg_options_t *options,
                const char *text, uint64_t text_len, kavri_cwseg_raw_items_t &items) const {
    return impl ? impl->RawItems(friso_init, options, text, text_len, items) : false;
  }

 private:
  std::unique_ptr<kavri_cwseg_algimpl_interface_t> impl;
};

// ---------------------------------------------------------------------------
// One engine
// ---------------------------------------------------------------------------

// What one call segments with: a friso set-up, the algorithm that its
// friso.ini chose, and the algorithm's name.  Only read once built.
struct kavri_cwseg_loaded_engine_t {
  const kavri_friso_init_t *friso_init = nullptr;  // NULL when the first load failed
  std::unique_ptr<kavri_friso_init_t> owned;       // a reload's set-up; else the singleton's
  std::unique_ptr<kavri_cwseg_algimpl_holder_t> impl;
  const char *name = nullptr;  // the manager's, lives as long as it
};

// ---------------------------------------------------------------------------
// Engine manager
// ---------------------------------------------------------------------------

// The root of the engine.  Ready when the friso singleton loaded; a ready
// manager is never released.  It holds the current engine, serves
// segmentation with it without a lock, and swaps it on a reload: a call
// keeps the engine it started with, and the engine swapped out is freed
// once the last such call has returned.
class kavri_cwseg_algimpl_mgr_t : public kavri_singleton_t<kavri_cwseg_algimpl_mgr_t> {
 public:
  explicit kavri_cwseg_algimpl_mgr_t(const char *ini_dir);
  ~kavri_cwseg_algimpl_mgr_t() override;

  bool IsReady() const noexcept { return ready; }
  // Compiles the configuration in `ini_dir` with a friso instance of its
  // own and writes its compiled lexicon file; kavri_cwseg_compile_lexicon's
  // contract and results.
  static int CompileLexicon(const char *ini_dir, const char *file);
  // Which algorithm serves the calls now, as `cwseg --version` shows it:
  // "fast", "friso", or "friso (kavri.engine = fast, but <setting>)" when
  // friso.ini asks for the fast engine with a setting that it does not
  // cover.  Lives as long as the manager.
  const char *EngineName() const noexcept { return engine_name.load(std::memory_order_acquire); }

  // Builds an engine from "<ini_dir>friso.ini" beside the current one and,
  // once it is ready, makes it current; then waits for the calls that still
  // use the old engine and frees it.  False, with the current engine left as
  // it was, when the new one is not ready.  Reloads are serialised; calls
  // run on meanwhile.  Only on a ready manager.
  bool Reload(const char *ini_dir);

  kavri_cwseg_freq_map_ptr Segmenting(const kavri_cwseg_options_t *options, const char *text,
                                      uint64_t text_len) const {
    const kavri_engine_pin_t<kavri_cwseg_loaded_engine_t> engine(current);
    return engine->impl->Segmenting(engine->friso_init, options, text, text_len);
  }
  // The engine's count of the text into `map`, when it counts into a
  // caller's map (see kavri_cwseg_algimpl_interface_t::CountInto); false
  // otherwise, and then Segmenting serves.
  bool CountInto(const kavri_cwseg_options_t *options, const char *text, uint64_t text_len,
                 kavri_cwseg_freq_map_t &map) const {
    const kavri_engine_pin_t<kavri_cwseg_loaded_engine_t> engine(current);
    return engine->impl->CountInto(engine->friso_init, options, text, text_len, map);
  }
  kavri_cwseg_token_seq_ptr RawSegmenting(const kavri_cwseg_options_t *options, const char *text,
                                          uint64_t text_len) const {
    const kavri_engine_pin_t<kavri_cwseg_loaded_engine_t> engine(current);
    return engine->impl->RawSegmenting(engine->friso_init, options, text, text_len);
  }
  // The engine's raw items of the text, when it makes them (see
  // kavri_cwseg_algimpl_interface_t::RawItems); false otherwise, and then
  // RawSegmenting serves.
  bool RawItems(const kavri_cwseg_options_t *options, const char *text, uint64_t text_len,
                kavri_cwseg_raw_items_t &items) const {
    const kavri_engine_pin_t<kavri_cwseg_loaded_engine_t> engine(current);
    return engine->impl->RawItems(engine->friso_init, options, text, text_len, items);
  }

 private:
  using engine_ptr = std::unique_ptr<kavri_cwseg_loaded_engine_t>;

  // The engine that friso.ini in ini_dir asks for, on `friso_init` (ready,
  // or NULL for the friso algorithm on a failed load).  `lines` name where
  // an exhausted heap is reported: the algorithm, its holder, the record.
  engine_ptr Build(const kavri_friso_init_t *friso_init, const char *ini_dir, const char *function,
                   const int (&lines)[3]);
  // The fast engine of the compiled lexicon file of ini_dir, when friso.ini
  // asks for the fast engine and the file fits it; NULL otherwise.  It needs
  // no friso instance.
  engine_ptr Mapped(const char *ini_dir, const char *function, const int (&lines)[3]);
  // The manager's lasting copy of an engine name.
  const char *KeepName(const char *name);

  bool ready = true;
  kavri_friso_init_t *friso_init = nullptr;    // the singleton, while the first engine holds it
  std::atomic<const void *> current{nullptr};  // the engine of new calls; owned
  std::atomic<const char *> engine_name{nullptr};
  std::forward_list<std::string> names;  // every name given so far, never shrinks
  kavri_mutex_t reload_lock;
};

#endif  // KAVRI_CWSEG_MANAGER_H
