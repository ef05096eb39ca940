// The one segmentation engine of the process, as the module loads it: which
// configuration it was loaded with, so that a second, different one is
// refused with a message instead of being silently ignored by the library,
// and why it did not load when it did not.
#ifndef PYCWSEG_ENGINE_H
#define PYCWSEG_ENGINE_H

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavri_cwseg.h"

namespace pycwseg {

// A configuration that does not load (OSError in Python).
class load_error_t : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A configuration other than the one the engine was loaded with
// (RuntimeError in Python).
class conflict_error_t : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct handle_deleter_t {
  void operator()(kavri_cwseg_handle_t *handle) const { kavri_cwseg_destroy(&handle); }
};
using handle_ptr = std::unique_ptr<kavri_cwseg_handle_t, handle_deleter_t>;

struct configuration_t {
  std::string dir;                      // of friso.ini, as configkit::AsDirectory makes it
  std::vector<std::string> user_dicts;  // user lexicon files, added to dir's lexicon
};

// The default configuration: the build tree's when the module runs from
// the build tree; once installed, the one installed with the module, found
// relative to the module's own file first (an install with --prefix, or a
// moved one), then the configured install directory.
std::string DefaultConfigDir();

// "DIR" or "DIR with the user words of FILE, FILE", for messages.
std::string Describe(const configuration_t &config);

// A new handle on the engine.  The first call that gets this far loads the
// engine with `config` (user words through a configuration made in a
// temporary directory, removed once loaded, as cwseg --user-dict does);
// every later call must name the same configuration (the same directory,
// the same user words; words added by ReloadEngine do not count) and shares
// it.  Throws load_error_t when `config`
// does not load, or the engine failed to load before; conflict_error_t when
// the engine holds another configuration.  Serialised by a lock of its own.
handle_ptr OpenHandle(const configuration_t &config);

// Reloads the process's engine, through `handle`, with `config` and the
// words of `added` on top of its lexicon (made into a configuration in a
// temporary directory when there are user words, as at the first load), so
// that every Segmenter of the process then segments with it; later
// Segmenters must name `config`.  Calls in flight keep the old engine until
// they return.  Throws load_error_t, with the engine left as it was, when
// the new one does not load or a word is bad.  Serialised with OpenHandle.
void ReloadEngine(kavri_cwseg_handle_t *handle, const configuration_t &config,
                  const std::vector<std::string> &added);

// ReloadEngine with the configuration that the engine holds, and `words`
// added to those added before: one step, so that two callers lose no word.
void AddToEngine(kavri_cwseg_handle_t *handle, const std::vector<std::string> &words);

}  // namespace pycwseg

#endif  // PYCWSEG_ENGINE_H
