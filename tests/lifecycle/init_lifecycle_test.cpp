// kavri_cwseg_init and kavri_cwseg_destroy: arguments,
// the one load of friso.ini, the joining of the directory and the file name,
// and the engine that every handle shares.
// Every scenario that needs an engine not yet built runs in a fresh process
// (RunInChild).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lifecycle_support.h"

namespace {

using namespace lifecycle;

// A text that friso splits into several words.
constexpr char kSample[] = "中华人民共和国成立了。我们在北京学习 hello 2024";

// Segments kSample through the handle and releases the result: proves that
// the handle reaches a working engine.
void ExpectHandleSegments(kavri_cwseg_handle_t *handle) {
  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = 0;
  ASSERT_EQ(
      kavri_cwseg_seg_utf8_raw(handle, nullptr, kSample, std::strlen(kSample), &items, &count), 0);
  ASSERT_NE(items, nullptr);
  EXPECT_GT(count, 1u);
  EXPECT_EQ(kavri_cwseg_recycle_utf8_raw(&items, count), 0);
  EXPECT_EQ(items, nullptr);
}

// A handle variable that holds something; the call must not touch it.
kavri_cwseg_handle_t *FakeHandle() {
  static int dummy;
  return reinterpret_cast<kavri_cwseg_handle_t *>(&dummy);
}

// Builds, under `base`, nested directories whose full path, with its trailing
// separator, is exactly `length` characters long, and returns that path.
// Where the platform cannot open so long a path, only the path is made.
std::string MakeDirOfLength(const std::string &base, size_t length) {
  const bool make = OpensLongPaths();
  if (make) MakeDir(base);
  std::string path = base + "/";
  while (path.size() < length) {
    const size_t rest = length - path.size();  // room for "name/"
    const size_t name = rest <= 201 ? rest - 1 : 100;
    path.append(name, 'a');
    if (make) MakeDir(path);
    path += '/';
  }
  return path;
}

// Writes the default friso.ini where the platform can open it.
void CopyConfIfOpenable(const std::string &to) {
  if (OpensLongPaths()) CopyConfFile(to);
}

class InitLifecycle : public ::testing::Test {
 protected:
  temp_dir_t tmp;
  std::string EmptyDir() {  // a directory without friso.ini
    const std::string dir = tmp.path() + "/empty";
    if (!FileExists(dir)) MakeDir(dir);
    return dir + "/";
  }
};

// ---------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------

TEST_F(InitLifecycle, NullPhandleIsRejected) {
  RunInChild(
      [] {
        ResetLoadCounter();
        EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, nullptr), -1);
        EXPECT_FALSE(manager_singleton::Exists());
        EXPECT_EQ(LoadCalls(), 0);
      },
      /*quiet_stderr=*/true);
}

TEST_F(InitLifecycle, OccupiedVariableIsRejectedAndEngineNotBuilt) {
  RunInChild(
      [] {
        ResetLoadCounter();
        kavri_cwseg_handle_t *handle = FakeHandle();
        EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), -1);
        EXPECT_EQ(handle, FakeHandle());
        EXPECT_FALSE(manager_singleton::Exists());
        EXPECT_FALSE(friso_singleton::Exists());
        EXPECT_EQ(LoadCalls(), 0);
      },
      /*quiet_stderr=*/true);
}

TEST_F(InitLifecycle, OccupiedVariableIsRejectedOnceEngineIsReady) {
  RunInChild([] {
    ResetLoadCounter();
    kavri_cwseg_handle_t *handle = nullptr;
    ASSERT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), 0);
    kavri_cwseg_handle_t *const first = handle;
    EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), -1);
    EXPECT_EQ(handle, first);
    EXPECT_EQ(LoadCalls(), 1);
    ExpectHandleSegments(handle);
    EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
  });
}

// ---------------------------------------------------------------------------
// The directory string and the path of friso.ini
// ---------------------------------------------------------------------------

// One first kavri_cwseg_init in a fresh process.  `dir` is the argument,
// `cwd` (when not empty) the child's working directory, `loads` the path that
// must reach friso ("" for no call at all).
struct dir_case_t {
  const char *name;
  std::string dir;
  std::string cwd;
  int expect;
  std::string loads;
};

TEST_F(InitLifecycle, DirectoryStringIsJoinedUnchanged) {
  const std::string t = tmp.path();
  // "abc" has its file beside it: "<t>/abcfriso.ini".
  MakeDir(t + "/abc");
  CopyConfFile(t + "/abcfriso.ini");
  // "xyz" has its file only inside it, where a separator would lead.
  MakeDir(t + "/xyz");
  CopyConfFile(t + "/xyz/friso.ini");
  // A working directory with friso.ini, for the empty string.
  MakeDir(t + "/cwd");
  CopyConfFile(t + "/cwd/friso.ini");
  // 1014 characters: "<dir>friso.ini" and its NUL just fill 1024.
  // On Windows friso's fopen cannot open it (MAX_PATH): the path still
  // reaches friso whole, and the load fails.
  const std::string fits = MakeDirOfLength(t + "/fit", 1014);
  CopyConfIfOpenable(fits + "friso.ini");
  // 1015 characters: refused.  "friso.in" is what a cut path would name.
  const std::string too_long = MakeDirOfLength(t + "/long", 1015);
  CopyConfIfOpenable(too_long + "friso.ini");
  CopyConfIfOpenable(too_long + "friso.in");
  // A friso.ini whose lex_dir names no folder: friso only warns.
  MakeDir(t + "/nolex");
  CopyConfFile(t + "/nolex/friso.ini", t + "/nolex/missing/");
  // Small lexicons of their own: one word, listed with LF or with CR LF line
  // ends (friso then looks for "words.lex;\r"), and one empty file.
  const std::string list = "__LEX_CJK_WORDS__ :[\n    words.lex;\n]\n";
  const std::vector<std::pair<std::string, std::string>> lexicons = {
      {"/smalllex", list}, {"/crlflex", WithCrlf(list)}, {"/emptylex", list}};
  for (const auto &[name, lex_ini] : lexicons) {
    MakeDir(t + name);
    MakeDir(t + name + "/dict");
    CopyConfFile(t + name + "/friso.ini", t + name + "/dict/");
    WriteFile(t + name + "/dict/friso.lex.ini", lex_ini);
    WriteFile(t + name + "/dict/words.lex", name == "/emptylex" ? "" : "今天\n");
  }
  ASSERT_EQ(fits.size(), 1014u);
  ASSERT_EQ(too_long.size(), 1015u);
  ASSERT_FALSE(HasFatalFailure());

  const std::vector<dir_case_t> cases = {
      {"conf dir with its separator", ConfDir(), "", 0, ConfFile()},
      {"dir without friso.ini", EmptyDir(), "", -1, EmptyDir() + "friso.ini"},
      {"no separator, file beside the dir", t + "/abc", "", 0, t + "/abcfriso.ini"},
      {"no separator, file only inside the dir", t + "/xyz", "", -1, t + "/xyzfriso.ini"},
      {"empty string, cwd holds friso.ini", "", t + "/cwd", 0, "friso.ini"},
      {"empty string, cwd without friso.ini", "", EmptyDir(), -1, "friso.ini"},
      {"1014 characters", fits, "", OpensLongPaths() ? 0 : -1, fits + "friso.ini"},
      {"1015 characters", too_long, "", -1, ""},
      {"lex_dir names a missing folder", t + "/nolex/", "", -1, t + "/nolex/friso.ini"},
      {"lexicon of one word", t + "/smalllex/", "", 0, t + "/smalllex/friso.ini"},
      {"lexicon list with CR LF line ends", t + "/crlflex/", "", -1, t + "/crlflex/friso.ini"},
      {"lexicon of one empty file", t + "/emptylex/", "", -1, t + "/emptylex/friso.ini"},
  };
  for (const dir_case_t &c : cases) {
    SCOPED_TRACE(c.name);
    RunInChild(
        [&c] {
          ResetLoadCounter();
          if (!c.cwd.empty()) {
            ChangeDir(c.cwd);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
          }
          kavri_cwseg_handle_t *handle = nullptr;
          EXPECT_EQ(kavri_cwseg_init(c.dir.c_str(), nullptr, &handle), c.expect);
          EXPECT_EQ(LoadCalls(), c.loads.empty() ? 0 : 1);
          EXPECT_EQ(FirstLoadPath(), c.loads);
          EXPECT_EQ(manager_singleton::Exists(), c.expect == 0);
          if (c.expect == 0) {
            ASSERT_NE(handle, nullptr);
            ExpectHandleSegments(handle);
            EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
          } else {
            EXPECT_EQ(handle, nullptr);
          }
        },
        /*quiet_stderr=*/c.loads.empty());
  }
}

// kavri_cwseg_init on `dir` in a fresh process returns `expect`, having
// given friso the file (`loads`) or not.
void ExpectInitInChild(const std::string &dir, int expect, bool loads) {
  RunInChild(
      [&dir, expect, loads] {
        ResetLoadCounter();
        kavri_cwseg_handle_t *handle = nullptr;
        EXPECT_EQ(kavri_cwseg_init(dir.c_str(), nullptr, &handle), expect);
        EXPECT_EQ(LoadCalls(), loads ? 1 : 0);
        if (handle != nullptr) {
          EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
        }
      },
      /*quiet_stderr=*/!loads);
}

// friso reads friso.ini into fixed stack buffers without a bound: a line
// into 256 bytes, a key into 128, friso.lex_dir into 160 (and a '/' and a
// NUL after an absolute one).  A file that would overrun them never reaches
// friso; the longest that fit do.
TEST_F(InitLifecycle, IniLinesBeyondFrisoBuffersNeverReachFriso) {
  const std::string t = tmp.path();
  struct ini_case_t {
    const char *name;
    std::string extra_line;  // appended to the default configuration's friso.ini
    int expect;
    bool loads;
  };
  const std::string absolute = "/" + std::string(157, 'd');  // 158 bytes
  const std::vector<ini_case_t> cases = {
      {"comment line of 255 bytes", "#" + std::string(254, 'c'), 0, true},
      {"comment line of 256 bytes", "#" + std::string(255, 'c'), -1, false},
      {"blank-led line of 4096 bytes", " " + std::string(4095, 'c'), -1, false},
      {"unknown key of 127 bytes", std::string(127, 'k') + " = 1", 0, true},
      {"unknown key of 128 bytes", std::string(128, 'k') + " = 1", -1, false},
      // Friso takes the first lex_dir line; the later default one is ignored.
      {"absolute lex_dir of 158 bytes", "friso.lex_dir = " + absolute, -1, true},
      {"absolute lex_dir of 159 bytes", "friso.lex_dir = " + absolute + "d", -1, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const ini_case_t &c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string dir = t + "/ini" + std::to_string(i) + "/";
    MakeDir(dir);
    CopyConfFile(dir + "friso.ini.base");
    std::ifstream base(dir + "friso.ini.base", std::ios::binary);
    std::ostringstream ini;
    ini << c.extra_line << '\n' << base.rdbuf();
    WriteFile(dir + "friso.ini", ini.str());
    ASSERT_FALSE(HasFatalFailure());
    ExpectInitInChild(dir, c.expect, c.loads);
  }
}

// friso reads friso.lex.ini and every lexicon file that it lists into fixed
// stack buffers too: a line into 1024 bytes, a section's or a file's name in
// friso.lex.ini into 30, and (but in stopword lists) each of the first three
// '/'-separated fields of a lexicon line into 512.  The longest that fit
// load; one byte more is refused before friso reads anything, by
// kavri_cwseg_init and by kavri_cwseg_reload alike.
TEST_F(InitLifecycle, LexiconLinesBeyondFrisoBuffersNeverReachFriso) {
  const std::string t = tmp.path();
  struct lexicon_case_t {
    const char *name;
    std::string lex_ini_extra;  // a line of friso.lex.ini before its list
    std::string list;           // the list's section
    std::string file;           // the one lexicon file it lists
    std::string line;           // a line of that file, after the word 今天
    int expect;
  };
  const std::string name29(29 - 4, 'n');
  const std::vector<lexicon_case_t> cases = {
      {"lex.ini line of 1023 bytes", "#" + std::string(1022, 'c'), "__LEX_CJK_WORDS__", "w.lex",
       "", 0},
      {"lex.ini line of 1024 bytes", "#" + std::string(1023, 'c'), "__LEX_CJK_WORDS__", "w.lex",
       "", -1},
      {"section name of 29 bytes", std::string(29, 'S') + " :[", "__LEX_CJK_WORDS__", "w.lex", "",
       0},
      {"section name of 30 bytes", std::string(30, 'S') + " :[", "__LEX_CJK_WORDS__", "w.lex", "",
       -1},
      {"file name of 29 bytes", "", "__LEX_CJK_WORDS__", name29 + ".lex", "", 0},
      {"file name of 30 bytes", "", "__LEX_CJK_WORDS__", name29 + "n.lex", "", -1},
      {"stopword line of 1023 bytes", "", "__LEX_STOPWORDS__", "w.lex", std::string(1023, 's'), 0},
      {"stopword line of 1024 bytes", "", "__LEX_STOPWORDS__", "w.lex", std::string(1024, 's'),
       -1},
      {"word of 511 bytes", "", "__LEX_CJK_WORDS__", "w.lex", std::string(511, 'w'), 0},
      {"word of 512 bytes", "", "__LEX_CJK_WORDS__", "w.lex", std::string(512, 'w'), -1},
      {"synonyms of 511 bytes", "", "__LEX_CJK_WORDS__", "w.lex", "w/" + std::string(511, 's'), 0},
      {"synonyms of 512 bytes", "", "__LEX_CJK_WORDS__", "w.lex", "w/" + std::string(512, 's'),
       -1},
      {"frequency of 511 bytes", "", "__LEX_CJK_WORDS__", "w.lex",
       "w/null/" + std::string(511, '1'), 0},
      {"frequency of 512 bytes", "", "__LEX_CJK_WORDS__", "w.lex",
       "w/null/" + std::string(512, '1'), -1},
      {"a fourth field is never split out", "", "__LEX_CJK_WORDS__", "w.lex",
       "w/null/1/" + std::string(1000, 'x'), 0},
      {"main lexicon line of 1,500 Chinese characters", "", "__LEX_CJK_WORDS__", "w.lex",
       [] {
         std::string line;
         for (int i = 0; i < 1500; ++i) line += "\xE4\xB8\xAD";  // 中
         return line;
       }(),
       -1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const lexicon_case_t &c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string dir = t + "/lex" + std::to_string(i) + "/";
    MakeDir(dir);
    MakeDir(dir + "dict");
    CopyConfFile(dir + "friso.ini", dir + "dict/");
    const std::string extra = c.lex_ini_extra.empty() ? "" : c.lex_ini_extra + "\n";
    WriteFile(dir + "dict/friso.lex.ini", extra + "__LEX_CJK_WORDS__ :[\n    words.lex;\n]\n" +
                                              c.list + " :[\n    " + c.file + ";\n]\n");
    WriteFile(dir + "dict/words.lex", "今天\n");
    WriteFile(dir + "dict/" + c.file, c.line.empty() ? "明天\n" : c.line + "\n");
    ASSERT_FALSE(HasFatalFailure());
    ExpectInitInChild(dir, c.expect, c.expect == 0);
  }
  // Every row again as a reload of one engine, which keeps serving.
  RunInChild([&cases, &t] {
    kavri_cwseg_handle_t *handle = nullptr;
    ASSERT_EQ(kavri_cwseg_init((t + "/lex0/").c_str(), nullptr, &handle), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      ResetLoadCounter();
      const std::string dir = t + "/lex" + std::to_string(i) + "/";
      EXPECT_EQ(kavri_cwseg_reload(handle, dir.c_str()), cases[i].expect);
      EXPECT_EQ(LoadCalls(), cases[i].expect == 0 ? 1 : 0);
      ExpectHandleSegments(handle);
    }
    EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
  });
}

// ---------------------------------------------------------------------------
// The one load of friso.ini
// ---------------------------------------------------------------------------

TEST_F(InitLifecycle, FailedLoadIsFinal) {
  const std::string bad = EmptyDir();
  // A configuration whose compiled lexicon init would map, loading nothing
  // of friso's: it cannot help either.
  const temp_dir_t mapped;
  CopyConfFile(mapped.dir() + "friso.ini");
  ASSERT_EQ(kavri_cwseg_compile_lexicon(mapped.dir().c_str(), nullptr), 0);
  RunInChild([&bad, &mapped] {
    ResetLoadCounter();
    kavri_cwseg_handle_t *handle = nullptr;
    EXPECT_EQ(kavri_cwseg_init(bad.c_str(), nullptr, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(manager_singleton::Exists());
    // The failed friso singleton stays, not ready.
    ASSERT_TRUE(friso_singleton::Exists());
    EXPECT_FALSE(friso_singleton::GetInstance(nullptr)->IsReady());

    // The good directory cannot help any more: no second load.
    EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(kavri_cwseg_init(mapped.dir().c_str(), nullptr, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(manager_singleton::Exists());
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_EQ(FirstLoadPath(), bad + "friso.ini");
  });
}

// Only a load result of exactly 1 makes the engine ready.
TEST_F(InitLifecycle, OnlyLoadResultOneIsReady) {
  for (const int forced : {0, 2, -1, INT_MAX, INT_MIN + 1}) {
    SCOPED_TRACE("load result " + std::to_string(forced));
    RunInChild([forced] {
      ResetLoadCounter();
      ForceLoadResult(forced);
      kavri_cwseg_handle_t *handle = nullptr;
      EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), -1);
      EXPECT_EQ(handle, nullptr);
      EXPECT_EQ(LoadCalls(), 1);
      EXPECT_FALSE(manager_singleton::Exists());
      ClearForcedLoadResult();
    });
  }
  RunInChild([] {
    ResetLoadCounter();
    ForceLoadResult(1);
    kavri_cwseg_handle_t *handle = nullptr;
    EXPECT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), 0);
    EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
    ClearForcedLoadResult();
  });
}

TEST_F(InitLifecycle, LaterHandlesShareTheFirstEngine) {
  const std::string bad = EmptyDir();
  RunInChild([&bad] {
    ResetLoadCounter();
    EXPECT_FALSE(manager_singleton::Exists());
    int ctx_a = 0, ctx_b = 0;
    kavri_cwseg_handle_t *a = nullptr;
    kavri_cwseg_handle_t *b = nullptr;
    kavri_cwseg_handle_t *c = nullptr;
    ASSERT_EQ(kavri_cwseg_init(ConfDir().c_str(), &ctx_a, &a), 0);
    EXPECT_TRUE(manager_singleton::Exists());
    // The second directory holds no friso.ini: it is never looked at.
    ASSERT_EQ(kavri_cwseg_init(bad.c_str(), &ctx_b, &b), 0);
    ASSERT_EQ(kavri_cwseg_init("", nullptr, &c), 0);
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_EQ(FirstLoadPath(), ConfFile());

    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    kavri_cwseg_algimpl_mgr_t *const mgr = manager_singleton::GetInstance(nullptr);
    ASSERT_NE(mgr, nullptr);
    EXPECT_TRUE(mgr->IsReady());
    EXPECT_EQ(View(a)->mgr, mgr);
    EXPECT_EQ(View(b)->mgr, mgr);
    EXPECT_EQ(View(c)->mgr, mgr);
    // Each handle keeps its own converter context, exactly as passed.
    EXPECT_EQ(View(a)->conv_ctx, &ctx_a);
    EXPECT_EQ(View(b)->conv_ctx, &ctx_b);
    EXPECT_EQ(View(c)->conv_ctx, nullptr);
    ExpectHandleSegments(b);

    EXPECT_EQ(kavri_cwseg_destroy(&a), 0);
    EXPECT_EQ(kavri_cwseg_destroy(&b), 0);
    EXPECT_EQ(kavri_cwseg_destroy(&c), 0);
  });
}

TEST_F(InitLifecycle, EngineOutlivesEveryHandle) {
  const std::string bad = EmptyDir();
  RunInChild([&bad] {
    ResetLoadCounter();
    kavri_cwseg_handle_t *a = nullptr;
    kavri_cwseg_handle_t *b = nullptr;
    ASSERT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &a), 0);
    ASSERT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &b), 0);
    kavri_cwseg_algimpl_mgr_t *const mgr = View(a)->mgr;
    kavri_friso_init_t *const friso = friso_singleton::GetInstance(nullptr);
    EXPECT_EQ(kavri_cwseg_destroy(&a), 0);
    EXPECT_EQ(kavri_cwseg_destroy(&b), 0);

    // Nothing went with the last handle.
    EXPECT_TRUE(manager_singleton::Exists());
    EXPECT_TRUE(friso_singleton::Exists());
    EXPECT_EQ(manager_singleton::GetInstance(nullptr), mgr);
    EXPECT_EQ(friso_singleton::GetInstance(nullptr), friso);

    // A new handle comes at once, from any directory, without a new load.
    kavri_cwseg_handle_t *c = nullptr;
    ASSERT_EQ(kavri_cwseg_init(bad.c_str(), nullptr, &c), 0);
    EXPECT_EQ(View(c)->mgr, mgr);
    EXPECT_EQ(LoadCalls(), 1);
    ExpectHandleSegments(c);
    EXPECT_EQ(kavri_cwseg_destroy(&c), 0);
  });
}

// ---------------------------------------------------------------------------
// kavri_cwseg_destroy
// ---------------------------------------------------------------------------

TEST_F(InitLifecycle, DestroyOnNothingDoesNothing) {
  RunInChild(
      [] {
        EXPECT_EQ(kavri_cwseg_destroy(nullptr), 0);
        kavri_cwseg_handle_t *handle = nullptr;
        EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
        EXPECT_EQ(handle, nullptr);
        EXPECT_FALSE(manager_singleton::Exists());
      },
      /*quiet_stderr=*/true);
}

TEST_F(InitLifecycle, DestroyTwiceThroughOneVariable) {
  RunInChild([] {
    kavri_cwseg_handle_t *handle = nullptr;
    ASSERT_EQ(kavri_cwseg_init(ConfDir().c_str(), nullptr, &handle), 0);
    kavri_cwseg_handle_t *copy = handle;
    EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(kavri_cwseg_destroy(nullptr), 0);
    EXPECT_TRUE(manager_singleton::GetInstance(nullptr)->IsReady());
    (void)copy;  // freed: never used again
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// The compiled lexicon
// ---------------------------------------------------------------------------

namespace {

// friso's words of `text`, joined by '|', with the library's NUL padding.
std::string FrisoWords(const kavri_friso_init_t &friso, std::string text) {
  const size_t size = text.size();
  text.append(8, '\0');
  const kavri_cwseg_algimpl_friso_t algorithm;
  kavri_cwseg_token_seq_ptr tokens = algorithm.RawSegmenting(&friso, nullptr, text.c_str(), size);
  std::string words;
  for (const kavri_cwseg_token_t &token : *tokens) {
    words += (words.empty() ? "" : "|") + std::string(token.word);
    std::free(token.word);
  }
  return words;
}

// The words of `text` through the handle, joined by '|'; "" when none.
std::string RawWords(kavri_cwseg_handle_t *handle, const std::string &text) {
  kavri_cwseg_rawword_t *items = nullptr;
  uint64_t count = 0;
  if (kavri_cwseg_seg_utf8_raw(handle, nullptr, text.data(), text.size(), &items, &count) != 0) {
    return "";
  }
  std::string words;
  for (uint64_t i = 0; i < count; ++i) {
    words += (i == 0 ? "" : "|") + std::string(static_cast<const char *>(items[i].word));
  }
  kavri_cwseg_recycle_utf8_raw(&items, count);
  return words;
}

}  // namespace

// With a compiled lexicon beside friso.ini, init and reload load nothing of
// friso's; friso loads, once, when a text first needs it, and gives the
// words it gives without the file.
TEST_F(InitLifecycle, CompiledLexiconLoadsFrisoOnlyForATextThatNeedsIt) {
  const std::string conf = tmp.path() + "/conf/";
  MakeDir(conf);
  CopyConfFile(conf + "friso.ini");
  ASSERT_EQ(kavri_cwseg_compile_lexicon(conf.c_str(), nullptr), 0);
  ASSERT_TRUE(FileExists(conf + "kavri-lexicon.bin"));
  // Texts that the library hands on as they are (no blank to join).
  const std::string sample = "中华人民共和国成立了。我们在北京学习，ABC２０２４年";
  const std::string cut = "中华人民共和国\xE4";  // ends in the lead of a three-byte character
  RunInChild([&] {
    // The words without the file: friso's, from friso's tables.
    std::string sample_words, cut_words;
    {
      const kavri_friso_init_t friso(ConfDir().c_str());
      ASSERT_TRUE(friso.IsReady());
      sample_words = FrisoWords(friso, sample);
      cut_words = FrisoWords(friso, cut);
    }
    ResetLoadCounter();
    kavri_cwseg_handle_t *handle = nullptr;
    ASSERT_EQ(kavri_cwseg_init(conf.c_str(), nullptr, &handle), 0);
    EXPECT_EQ(LoadCalls(), 0);
    const char *name = nullptr;
    ASSERT_EQ(kavri_cwseg_engine_name(handle, &name), 0);
    EXPECT_STREQ(name, "fast");
    EXPECT_EQ(RawWords(handle, sample), sample_words);
    EXPECT_EQ(LoadCalls(), 0);
    EXPECT_EQ(RawWords(handle, cut), cut_words);
    EXPECT_EQ(RawWords(handle, cut), cut_words);
    EXPECT_EQ(LoadCalls(), 1);
    EXPECT_EQ(FirstLoadPath(), conf + "friso.ini");
    // A reload builds its engine the same way: friso's tables for a
    // directory without the file, the mapped file for one with it.
    ASSERT_EQ(kavri_cwseg_reload(handle, ConfDir().c_str()), 0);
    EXPECT_EQ(LoadCalls(), 2);
    ASSERT_EQ(kavri_cwseg_reload(handle, conf.c_str()), 0);
    EXPECT_EQ(LoadCalls(), 2);
    EXPECT_EQ(RawWords(handle, sample), sample_words);
    EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
    // The friso instance that the engine loaded goes with it, and so does
    // the mapping (Windows removes no mapped file).
    manager_singleton::Release();
    EXPECT_FALSE(friso_singleton::Exists());
  });
}
