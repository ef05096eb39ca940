// Configurations for the reload tests, written at run time under a fresh
// directory: the default friso.ini with some settings changed, over a small
// lexicon of the test's own (a slice of the default main lexicon, plus any
// words), so that a reload takes milliseconds, under valgrind too.
#ifndef KAVRI_RELOAD_CONFIGS_H
#define KAVRI_RELOAD_CONFIGS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kavri_reload_test {

namespace fs = std::filesystem;

struct config_spec_t {
  std::vector<std::pair<std::string, std::string>> settings;  // friso.ini keys to set
  size_t first_line = 0;  // the slice of the default lex-main.lex
  size_t lines = 0;
  std::vector<std::string> words;  // more lines of the words list
  bool characters = true;          // the default lex-chars.lex too: friso cuts a
                                   // character it does not know from any word
};

inline std::vector<std::string> FileLines(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void WriteText(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A directory that holds the configurations, removed with them.
class config_root_t {
 public:
  config_root_t() {
    std::random_device device;
    path_ = fs::temp_directory_path() / ("kavri-reload-" + std::to_string(device()));
    fs::create_directories(path_);
  }
  ~config_root_t() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  config_root_t(const config_root_t &) = delete;
  config_root_t &operator=(const config_root_t &) = delete;

  // A new configuration `name`: its directory as kavri_cwseg_init takes it.
  std::string Make(const std::string &name, const config_spec_t &spec) const {
    const fs::path dir = path_ / name;
    fs::create_directories(dir / "dict");
    const std::vector<std::string> main = FileLines(fs::path(KAVRI_CONF_DIR) / "dict/lex-main.lex");
    std::ostringstream words;
    for (size_t i = spec.first_line; i < main.size() && i < spec.first_line + spec.lines; ++i) {
      words << main[i] << '\n';
    }
    for (const std::string &word : spec.words) words << word << '\n';
    WriteText(dir / "dict/words.lex", words.str());
    std::string list = "__LEX_CJK_WORDS__ :[\n    words.lex;\n";
    if (spec.characters) {
      fs::copy_file(fs::path(KAVRI_CONF_DIR) / "dict/lex-chars.lex", dir / "dict/lex-chars.lex",
                    fs::copy_options::overwrite_existing);
      list += "    lex-chars.lex;\n";
    }
    WriteText(dir / "dict/friso.lex.ini", list + "]\n");

    std::ostringstream ini;
    for (const std::string &line : FileLines(fs::path(KAVRI_CONF_DIR) / "friso.ini")) {
      std::string out = line;
      const std::string key = line.substr(0, line.find_first_of(" \t="));
      if (key == "friso.lex_dir") out = "friso.lex_dir = dict/";
      for (const auto &[set_key, value] : spec.settings) {
        if (key == set_key) out = set_key + " = " + value;
      }
      ini << out << '\n';
    }
    WriteText(dir / "friso.ini", ini.str());
    return Dir(name);
  }

  // A directory `name` with what the caller puts there.
  std::string Empty(const std::string &name) const {
    fs::create_directories(path_ / name);
    return Dir(name);
  }

  fs::path Path(const std::string &name) const { return path_ / name; }

 private:
  std::string Dir(const std::string &name) const { return (path_ / name).generic_string() + "/"; }

  fs::path path_;
};

}  // namespace kavri_reload_test

#endif  // KAVRI_RELOAD_CONFIGS_H
