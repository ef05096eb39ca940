// kavri_cwseg_reload as a host runs it: one handle, a table of reloads in
// turn (a user word added, the other engine, other settings, each failure),
// and after each the engine's name and its words.  One process, since the
// engine is the process's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_support.h"
#include "kavri_cwseg.h"
#include "reload_configs.h"

namespace {

using namespace kavri_api_test;
using namespace kavri_reload_test;

// Five Han characters, 15 bytes in UTF-8, so an engine held to two characters a word cannot give
// this one whole.
constexpr char kUserWord[] = "凯瑞分词器";
constexpr char kText[] = "我们的凯瑞分词器很好用，人民代表大会在北京召开。";

std::vector<std::string> Words(kavri_cwseg_handle_t *handle) {
  const outcome_t out = Segment(call_t::utf8_raw, handle, nullptr, TextOf(kText));
  EXPECT_EQ(out.rc, 0);
  std::vector<std::string> words;
  for (const word_t &w : out.words) words.push_back(w.utf8);
  return words;
}

bool Holds(const std::vector<std::string> &words, const std::string &word) {
  for (const std::string &w : words) {
    if (w == word) return true;
  }
  return false;
}

// A name left NULL becomes an empty string, since building a std::string from NULL is undefined;
// the comparison with the expected engine then fails cleanly.
std::string EngineName(kavri_cwseg_handle_t *handle) {
  const char *name = nullptr;
  EXPECT_EQ(kavri_cwseg_engine_name(handle, &name), 0);
  return name == nullptr ? std::string() : name;
}

TEST(Reload, TableOfReloads) {
  const config_root_t root;
  const config_spec_t base{{}, 0, 30000, {}};
  const std::string base_dir = root.Make("base", base);
  config_spec_t user = base;
  user.words = {kUserWord};
  config_spec_t friso_user = user;
  friso_user.settings = {{"kavri.engine", "friso"}};
  config_spec_t two_characters = base;
  two_characters.settings = {{"friso.max_len", "2"}};
  config_spec_t no_word = base;
  no_word.lines = 0;
  no_word.characters = false;
  config_spec_t long_line = user;
  std::string line;
  for (int i = 0; i < 1500; ++i) line += "中";
  // One line of 1500 characters of three bytes, 4500 bytes in all. The rest of the configuration
  // is the one that loads in the user row.
  long_line.words.push_back(line);

  const std::string unreadable = root.Empty("unreadable");
  // A directory takes the file's name, so the path exists but cannot be read as a file, even when
  // the test runs with root's rights.
  std::filesystem::create_directories(root.Path("unreadable") / "friso.ini");
  std::string too_long = root.Empty("long");
  while (too_long.size() < 1015) too_long += "d/";
  // The loop adds two characters at a time and may overshoot by one, from 1014 to 1016, so the cut
  // makes the length exact.
  too_long.resize(1015);
  ASSERT_FALSE(HasFatalFailure());

  kavri_cwseg_handle_t *handle = nullptr;
  ASSERT_EQ(kavri_cwseg_init(base_dir.c_str(), nullptr, &handle), 0);
  const char *first_name = nullptr;
  ASSERT_EQ(kavri_cwseg_engine_name(handle, &first_name), 0);
  const std::vector<std::string> base_words = Words(handle);
  // Without this check, finding the user word after a reload would prove nothing.
  ASSERT_FALSE(Holds(base_words, kUserWord));

  struct step_t {
    const char *name;
    kavri_cwseg_handle_t *handle;
    std::string dir;  // "" for NULL
    int32_t expect;
    const char *engine;  // the engine afterwards
    bool user_word;      // whether kText then gives kUserWord
  };
  // The order of the rows matters, because each starts from the engine the row before it left. The
  // failing rows after "to friso" therefore expect friso and the user word still in place. The
  // directories are all written while the table is built, before the first reload.
  const std::vector<step_t> steps = {
      {"NULL handle", nullptr, base_dir, -1, "fast", false},
      {"NULL directory", handle, "", -1, "fast", false},
      {"adds a user word", handle, root.Make("user", user), 0, "fast", true},
      {"to friso", handle, root.Make("friso-user", friso_user), 0, "friso", true},
      {"fails: no friso.ini", handle, root.Empty("empty"), -1, "friso", true},
      {"fails: friso.ini unreadable", handle, unreadable, -1, "friso", true},
      {"fails: a lexicon of no word", handle, root.Make("no-word", no_word), -1, "friso", true},
      {"fails: a line friso cannot hold", handle, root.Make("long-line", long_line), -1, "friso",
       true},
      {"fails: a directory of 1015 characters", handle, too_long, -1, "friso", true},
      {"back to fast, other settings", handle, root.Make("two", two_characters), 0, "fast", false},
      {"back to the first", handle, base_dir, 0, "fast", false},
  };
  for (const step_t &step : steps) {
    SCOPED_TRACE(step.name);
    // The reload goes through the row's handle, but the checks below use the good one, so the
    // NULL-handle row also shows that the engine is unchanged.
    EXPECT_EQ(kavri_cwseg_reload(step.handle, step.dir.empty() ? nullptr : step.dir.c_str()),
              step.expect);
    EXPECT_EQ(EngineName(handle), step.engine);
    const std::vector<std::string> words = Words(handle);
    EXPECT_EQ(Holds(words, kUserWord), step.user_word);
    if (std::strcmp(step.name, "back to fast, other settings") == 0) {
      for (const std::string &w : words) EXPECT_LE(w.size(), 2u * 3u) << w;
    }
  }
  // The same words as before the reloads, and the name read first still reads.
  EXPECT_EQ(Words(handle), base_words);
  // The pointer was fetched before the reloads, so this reads the old string itself and not a
  // fresh copy of the name.
  EXPECT_STREQ(first_name, "fast");

  // A second handle shares the reloaded engine.
  kavri_cwseg_handle_t *second = nullptr;
  // The first handle has just given the base words again, so finding the user word through it
  // shows that work done through the second handle reaches it.
  ASSERT_EQ(kavri_cwseg_init(root.Make("ignored", user).c_str(), nullptr, &second), 0);
  ASSERT_EQ(kavri_cwseg_reload(second, root.Make("user2", user).c_str()), 0);
  EXPECT_TRUE(Holds(Words(handle), kUserWord));
  EXPECT_EQ(kavri_cwseg_destroy(&second), 0);
  EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
}

}  // namespace
