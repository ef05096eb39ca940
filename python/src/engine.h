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

// The default configuration: conf/ beside the module's own file, where a
// wheel puts it; else the build tree's when the module runs from the build
// tree; once installed, the one installed with the module, found relative
// to the module's own file first (an install with --prefix, or a moved
// one), then the configured install directory.
std::string DefaultConfigDir();

// "DIR" or "DIR with the user words of FILE, FILE", for messages.
std::string Describe(const configuration_t &config);

// A new handle on the engine.  The first call that gets this far loads the
// engine with `config` (user words through a configuration made in a
// temporary directory, removed once loaded, as cwseg --user-dict does);
// every later call must name the same configuration (the same directory,
// the same user words) and shares it.  Throws load_error_t when `config`
// does not load, or the engine failed to load before; conflict_error_t when
// the engine holds another configuration.  Serialised by a lock of its own.
handle_ptr OpenHandle(const configuration_t &config);

}  // namespace pycwseg

#endif  // PYCWSEG_ENGINE_H
