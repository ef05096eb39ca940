// The process's engine: loaded with the configuration of the first
// Segmenter, as kavri_cwseg_init does, and again by a reload; the module
// remembers which, because the library shares the loaded engine whatever a
// later call names.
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
  configuration_t config;          // as named; add_words reloads it
  std::vector<std::string> added;  // words added on top, as given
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

// A configuration made for the user words in a temporary directory, which
// goes with it: the library has read it once its call returns.
class made_config_t {
 public:
  made_config_t(const configuration_t &config, const std::vector<configkit::user_word_t> &words) {
    if (scratch_.Path().empty()) {
      throw load_error_t("cannot create a temporary directory for the user words");
    }
    dir_ = scratch_.Path() + "/conf";
    std::string error;
    if (!configkit::MakeConfig(config.dir, words, dir_, false, error)) throw load_error_t(error);
    dir_ += "/";
  }
  const std::string &Dir() const { return dir_; }

 private:
  configkit::temp_dir_t scratch_;
  std::string dir_;
};

// The user words' folded texts, in order.
std::vector<std::string> Folded(const std::vector<configkit::user_word_t> &words) {
  std::vector<std::string> folded;
  for (const configkit::user_word_t &word : words) folded.push_back(word.word);
  return folded;
}

// What fails before the library is called.
void CheckBeforeLoading(const configuration_t &config) {
  if (config.dir.size() > kMaxDirLength || !configkit::HasConfig(config.dir)) {
    throw load_error_t(configkit::LoadFailure(config.dir));
  }
}

// Reloads the engine with `config` and `added`; the caller holds engine_lock.
void Reload(engine_t &engine, kavri_cwseg_handle_t *handle, const configuration_t &config,
            const std::vector<std::string> &added) {
  std::vector<configkit::user_word_t> words = UserWords(config);
  const std::vector<std::string> folded = Folded(words);
  std::string error;
  if (!configkit::AddUserWords(added, words, error)) throw load_error_t("add_words(): " + error);
  CheckBeforeLoading(config);
  std::string description = Describe(config);
  if (!added.empty()) description += " and " + std::to_string(added.size()) + " added words";
  const auto reload = [handle](const std::string &dir) {
    if (kavri_cwseg_reload(handle, dir.c_str()) != 0) {
      throw load_error_t(configkit::LoadFailure(dir));
    }
  };
  if (words.empty()) {
    reload(config.dir);
  } else {
    const made_config_t made(config, words);
    reload(made.Dir());
  }
  engine.dir = Canonical(config.dir);
  engine.words = folded;
  engine.config = config;
  engine.added = added;
  engine.description = description;
}

}  // namespace

std::string DefaultConfigDir() {
  return configkit::FirstConfigDir(configkit::DefaultConfigCandidates(
      ModuleDir(), {PYCWSEG_BUILD_MODULE_DIR, PYCWSEG_CONF_BUILD_DIR, PYCWSEG_CONF_INSTALL_DIR,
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
  std::vector<std::string> folded = Folded(words);
  const std::string dir = Canonical(config.dir);

  switch (engine.state) {
    case state_t::ready:
      if (dir != engine.dir || folded != engine.words) {
        throw conflict_error_t("the engine of this process is loaded with " + engine.description +
                               "; a process has one configuration, so " + Describe(config) +
                               " cannot be loaded as well: name the loaded configuration, "
                               "change it for every Segmenter with Segmenter.reload(), or "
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
  // What fails before the library is called leaves the engine unloaded, so
  // that a later Segmenter with a good configuration still loads it.
  CheckBeforeLoading(config);
  handle_ptr handle;
  if (words.empty()) {
    handle = Load(engine, config.dir, Describe(config));
  } else {
    const made_config_t made(config, words);
    handle = Load(engine, made.Dir(), Describe(config));
  }
  engine.dir = dir;
  engine.words = std::move(folded);
  engine.config = config;
  return handle;
}

void ReloadEngine(kavri_cwseg_handle_t *handle, const configuration_t &config,
                  const std::vector<std::string> &added) {
  const std::lock_guard<std::mutex> guard(engine_lock);
  Reload(Engine(), handle, config, added);
}

void AddToEngine(kavri_cwseg_handle_t *handle, const std::vector<std::string> &words) {
  const std::lock_guard<std::mutex> guard(engine_lock);
  engine_t &engine = Engine();
  std::vector<std::string> added = engine.added;
  added.insert(added.end(), words.begin(), words.end());
  Reload(engine, handle, engine.config, added);
}

}  // namespace pycwseg
