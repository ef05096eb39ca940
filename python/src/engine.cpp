// The process's engine: loaded once, with the configuration of the first
// Segmenter, as kavri_cwseg_init does; the module remembers which, because
// the library shares the loaded engine whatever a later call names.
#include "engine.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "config_dirs.h"
#include "configuration.h"
#include "module_dir.h"
#include "user_dict.h"

namespace pycwseg {
namespace {

namespace fs = std::filesystem;

// kavri_cwseg_init refuses longer directory names, without loading.
constexpr size_t kMaxDirLength = 1014;

enum class state_t { unloaded, ready, failed };

struct engine_t {
  state_t state = state_t::unloaded;
  std::string dir;                 // canonical form of the loaded directory
  std::vector<std::string> words;  // the loaded user words, folded, in order
  std::string description;         // Describe() of the loaded configuration
  std::string failure;             // why it did not load
};

std::mutex engine_lock;
engine_t &Engine() {
  static engine_t engine;
  return engine;
}

// The directory with links and dots resolved, so that two names of one
// folder are one configuration.
std::string Canonical(const std::string &dir) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::u8path(dir), ec);
  return ec ? dir : configkit::AsDirectory(canonical.u8string());
}

std::vector<configkit::user_word_t> UserWords(const configuration_t &config) {
  std::vector<configkit::user_word_t> words;
  for (const std::string &path : config.user_dicts) {
    std::string error;
    if (!configkit::ReadUserDict(path, words, error)) throw load_error_t(error);
  }
  return words;
}

handle_ptr NewHandle(const std::string &dir) {
  kavri_cwseg_handle_t *handle = nullptr;
  if (kavri_cwseg_init(dir.c_str(), nullptr, &handle) != 0) return nullptr;
  return handle_ptr(handle);
}

// Loads the engine from `dir`, which holds a friso.ini; a failure is final.
handle_ptr Load(engine_t &engine, const std::string &dir, const std::string &description) {
  handle_ptr handle = NewHandle(dir);
  if (!handle) {
    engine.state = state_t::failed;
    engine.description = description;
    engine.failure = configkit::LoadFailure(dir);
    throw load_error_t(engine.failure);
  }
  engine.state = state_t::ready;
  engine.description = description;
  return handle;
}

// Loads the engine from a configuration made for the user words, which
// the library has read once it returns.
handle_ptr LoadWithUserWords(engine_t &engine, const configuration_t &config,
                             const std::vector<configkit::user_word_t> &words) {
  configkit::temp_dir_t scratch;
  if (scratch.Path().empty()) {
    throw load_error_t("cannot create a temporary directory for the user words");
  }
  const std::string made = scratch.Path() + "/conf";
  std::string error;
  if (!configkit::MakeConfig(config.dir, words, made, false, error)) throw load_error_t(error);
  return Load(engine, made + "/", Describe(config));
}

}  // namespace

std::string DefaultConfigDir() {
  const fs::path module_dir = ModuleDir();
  if (!module_dir.empty()) {
    const std::string own = configkit::AsDirectory((module_dir / "conf").u8string());
    if (configkit::HasConfig(own)) return own;  // a wheel's
  }
  return configkit::FirstConfigDir(configkit::DefaultConfigCandidates(
      module_dir, {PYCWSEG_BUILD_MODULE_DIR, PYCWSEG_CONF_BUILD_DIR, PYCWSEG_CONF_INSTALL_DIR,
                   PYCWSEG_CONF_FROM_MODULE_DIR}));
}

std::string Describe(const configuration_t &config) {
  std::string description = config.dir;
  for (size_t i = 0; i < config.user_dicts.size(); ++i) {
    description += (i == 0 ? " with the user words of " : ", ") + config.user_dicts[i];
  }
  return description;
}

handle_ptr OpenHandle(const configuration_t &config) {
  const std::lock_guard<std::mutex> guard(engine_lock);
  engine_t &engine = Engine();
  const std::vector<configkit::user_word_t> words = UserWords(config);
  std::vector<std::string> folded;
  for (const configkit::user_word_t &word : words) folded.push_back(word.word);
  const std::string dir = Canonical(config.dir);
  // What is wrong with the configuration itself comes first, whatever the
  // engine holds.  It fails before the library is called, which leaves an
  // unloaded engine unloaded, so that a later Segmenter with a good
  // configuration still loads it.
  if (config.dir.size() > kMaxDirLength || !configkit::HasConfig(config.dir)) {
    throw load_error_t(configkit::LoadFailure(config.dir));
  }

  switch (engine.state) {
    case state_t::ready:
      if (dir != engine.dir || folded != engine.words) {
        throw conflict_error_t("the engine of this process is loaded with " + engine.description +
                               "; a process has one configuration, so " + Describe(config) +
                               " cannot be loaded as well: name the loaded configuration, or "
                               "segment in another process");
      }
      if (handle_ptr handle = NewHandle(config.dir)) return handle;
      throw load_error_t("cannot open a handle on the loaded engine");
    case state_t::failed:
      throw load_error_t("the engine of this process did not load with " + engine.description +
                         " (" + engine.failure +
                         ") and the library never loads it again: start a new process");
    case state_t::unloaded:
      break;
  }
  handle_ptr handle = words.empty() ? Load(engine, config.dir, Describe(config))
                                    : LoadWithUserWords(engine, config, words);
  engine.dir = dir;
  engine.words = std::move(folded);
  return handle;
}

}  // namespace pycwseg
