// The compiled lexicon file: an engine mapped from it gives the words of
// the engine compiled from friso's tables, and a file that does not fit its
// configuration, or is damaged, is refused with the reason.  Each case
// works on a configuration of its own in a temporary directory: the
// default friso.ini reading the build's lexicon by its absolute path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../engine/engine_test_support.h"
#include "../support/kavri_test_text.h"
#include "engine/fast/kavri_cwseg_fast.h"
#include "engine/fast/kavri_cwseg_fast_lexicon_file.h"
#include "engine/kavri_cwseg_manager.h"

namespace {

namespace fs = std::filesystem;
using engine_test::Own;
using engine_test::Words;

std::string Read(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A configuration directory (with its separator) whose friso.ini is the
// default one with lex_dir pointing at a copy of the lexicon in `lexicon`,
// so that a case may change the lexicon too.
class LexiconFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("kavri-lexicon-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(fs::path(KAVRI_CONF_DIR) / "dict", dir_ / "dict");
    fs::copy_file(fs::path(KAVRI_CONF_DIR) / "friso.ini", dir_ / "friso.ini");
    conf_ = dir_.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path File() const { return dir_ / kavri_fast::kLexiconFileName; }
  // The engine mapped from the directory's file, or NULL with the reason.
  std::unique_ptr<kavri_cwseg_algimpl_fast_t> Map(std::string &reason) const {
    const char *why = nullptr;
    auto fast = kavri_cwseg_algimpl_fast_t::Map(conf_.c_str(), why);
    reason = why != nullptr ? why : "";
    return fast;
  }

  fs::path dir_;
  std::string conf_;
};

TEST_F(LexiconFileTest, MappedEngineGivesTheCompiledEnginesWords) {
  ASSERT_EQ(kavri_cwseg_algimpl_mgr_t::CompileLexicon(conf_.c_str(), nullptr), 0);
  std::string reason;
  const auto mapped = Map(reason);
  ASSERT_NE(mapped, nullptr) << reason;
  const kavri_friso_init_t friso(conf_.c_str());
  ASSERT_TRUE(friso.IsReady());
  const auto compiled = kavri_cwseg_algimpl_fast_t::Compile(friso);
  ASSERT_NE(compiled, nullptr);
  // No temporary file stays beside it.
  size_t files = 0;
  for (const auto &entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);

  std::vector<std::string> texts = kavri_test::TestTextLines(kavri_test::kSimplifiedText);
  const std::vector<std::string> traditional =
      kavri_test::TestTextLines(kavri_test::kTraditionalText);
  texts.insert(texts.end(), traditional.begin(), traditional.end());
  texts.push_back("卡拉ok很好，b超 c++ 2024年3月 ＡＢＣ１２３ 的了 \xE4\xB8");
  for (const std::string &text : texts) {
    std::string padded = text;
    padded.append(8, '\0');
    const auto want = Own(compiled->RawSegmenting(&friso, nullptr, padded.c_str(), text.size()));
    // A mapped engine has no friso instance of its own to pass.
    const auto got = Own(mapped->RawSegmenting(nullptr, nullptr, padded.c_str(), text.size()));
    ASSERT_EQ(Words(want.get()), Words(got.get())) << text;
  }
}

TEST_F(LexiconFileTest, MakeConfigWritesTheFileWhereInitFindsIt) {
  // Written elsewhere, then placed beside a copy of friso.ini, it serves.
  const fs::path elsewhere = dir_ / "made-elsewhere.bin";
  ASSERT_EQ(kavri_cwseg_algimpl_mgr_t::CompileLexicon(conf_.c_str(), elsewhere.string().c_str()),
            0);
  std::string reason;
  EXPECT_EQ(Map(reason), nullptr);
  EXPECT_EQ(reason, "cannot open it");
  fs::rename(elsewhere, File());
  EXPECT_NE(Map(reason), nullptr) << reason;
}

// Each row changes the file or what it was made from, and names the reason.
TEST_F(LexiconFileTest, MismatchOrDamageIsRefusedWithItsReason) {
  ASSERT_EQ(kavri_cwseg_algimpl_mgr_t::CompileLexicon(conf_.c_str(), nullptr), 0);
  const std::string good = Read(File());
  const std::string ini = Read(dir_ / "friso.ini");
  const std::string lexicon = Read(dir_ / "dict" / "lex-units.lex");
  struct row_t {
    const char *name;
    std::function<void(std::string &file)> change;
    const char *reason;
  };
  const auto byte_at = [](size_t at, char value) {
    return [at, value](std::string &file) { file[at] = value; };
  };
  const row_t rows[] = {
      {"unchanged", [](std::string &) {}, ""},
      {"empty", [](std::string &file) { file.clear(); }, "empty"},
      {"shorter than its header", [](std::string &file) { file.resize(40); },
       "truncated: shorter than its header"},
      {"cut short", [](std::string &file) { file.resize(file.size() - 8); }, "truncated"},
      {"longer", [](std::string &file) { file.append(8, '\0'); }, "longer than its header says"},
      {"another magic", byte_at(0, 'X'), "not a compiled lexicon"},
      {"another version", byte_at(8, 99), "made by another version of the library"},
      {"another byte order", byte_at(12, 1), "made on a machine of another byte order"},
      {"a byte of the body", [](std::string &file) { file[file.size() / 2] ^= 1; },
       "damaged: its checksum does not match"},
      {"friso.ini changed",
       [&](std::string &) { Write(dir_ / "friso.ini", ini + "friso.max_len = 4\n"); },
       "made from another friso.ini or lexicon"},
      {"a lexicon file changed",
       [&](std::string &) { Write(dir_ / "dict" / "lex-units.lex", lexicon + "厘\n"); },
       "made from another friso.ini or lexicon"},
  };
  for (const row_t &row : rows) {
    SCOPED_TRACE(row.name);
    std::string file = good;
    row.change(file);
    Write(File(), file);
    std::string reason;
    const auto mapped = Map(reason);
    EXPECT_EQ(mapped == nullptr, reason[0] != '\0');
    EXPECT_EQ(reason, row.reason);
    Write(dir_ / "friso.ini", ini);
    Write(dir_ / "dict" / "lex-units.lex", lexicon);
  }
}

// Within a file whose checksum holds, every index is still checked.
TEST_F(LexiconFileTest, IndicesOutsideTheArraysAreRefused) {
  ASSERT_EQ(kavri_cwseg_algimpl_mgr_t::CompileLexicon(conf_.c_str(), nullptr), 0);
  const std::string good = Read(File());
  uint64_t fingerprint = 0;
  std::memcpy(&fingerprint, good.data() + 32, sizeof fingerprint);
  // The first trie's header follows the settings; its node count and the
  // offsets of its arrays (nodes, then entries) are the fields changed.
  const size_t trie = 32 + 8 + 32 + 16;
  struct row_t {
    const char *name;
    size_t at;
    uint64_t value;
    size_t bytes;
    const char *reason;
  };
  const row_t rows[] = {
      {"max_len 0", 40 + 4, 0, 4, "its settings are out of range"},
      {"more nodes than the arrays hold", trie, 0x7FFFFFF0u, 4, "an array lies outside the file"},
      {"an array out of the file", trie + 24 + 8, uint64_t{1} << 40, 8,
       "an array lies outside the file"},
      {"an unaligned array", trie + 24 + 8, 12, 8, "an array lies outside the file"},
  };
  // Each row's edit of the good image, read in 8-byte aligned storage as a
  // mapping would be.
  auto check = [&](const row_t &row) {
    SCOPED_TRACE(row.name);
    std::vector<uint64_t> storage(good.size() / 8 + 1);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(storage.data());
    std::memcpy(bytes, good.data(), good.size());
    std::memcpy(bytes + row.at, &row.value, row.bytes);
    kavri_fast::compiled_t compiled;
    EXPECT_STREQ(kavri_fast::ReadLexiconImage(bytes, good.size(), fingerprint, false, compiled),
                 row.reason);
  };
  for (const row_t &row : rows) check(row);
  // Fields inside the first trie's arrays: a node's id and where its
  // children start, and an entry's size (its length byte follows it).
  uint64_t nodes_at = 0, entries_at = 0;
  std::memcpy(&nodes_at, good.data() + trie + 24, 8);
  std::memcpy(&entries_at, good.data() + trie + 24 + 8, 8);
  auto node_of = [&](uint32_t n) { return nodes_at + 8 * n; };
  uint32_t root_first = 0, root_end = 0, deep = 0, root_first_id = 0;
  std::memcpy(&root_first, good.data() + node_of(0) + 4, 4);
  std::memcpy(&root_end, good.data() + node_of(1) + 4, 4);
  std::memcpy(&root_first_id, good.data() + node_of(root_first), 4);
  // A node with an entry below the root's children: an entry of a word of
  // two or more characters.
  for (uint32_t n = root_end;; ++n) {
    uint32_t id = 0;
    std::memcpy(&id, good.data() + node_of(n), 4);
    if ((id & 0x80000000u) != 0) {
      deep = n;
      break;
    }
  }
  uint32_t deep_size = 0;
  std::memcpy(&deep_size, good.data() + entries_at + 16 * deep + 8, 4);
  // The second child of the first root child with two or more: its id made
  // its elder sibling's.
  uint32_t second = 0, elder_id = 0;
  for (uint32_t n = root_first; second == 0; ++n) {
    uint32_t first = 0, end = 0;
    std::memcpy(&first, good.data() + node_of(n) + 4, 4);
    std::memcpy(&end, good.data() + node_of(n + 1) + 4, 4);
    if (end - first >= 2) {
      second = first + 1;
      std::memcpy(&elder_id, good.data() + node_of(first), 4);
    }
  }
  const row_t inner[] = {
      {"children past the array", node_of(0) + 4, 0xFFFFFFF0u, 4,
       "a node's children are out of range"},
      {"a child with no character", node_of(deep), 0, 4, "a node's character has no id"},
      {"children out of order", node_of(second), elder_id & 0x7FFFFFFFu, 4,
       "a node's children are not in order"},
      {"a root child under another id", node_of(root_first), (root_first_id & 0x7FFFFFFFu) + 1, 4,
       "a root child is out of range"},
      {"an entry longer than its node's depth", entries_at + 16 * deep + 8, deep_size + 3, 4,
       "an entry does not match its node"},
  };
  for (const row_t &row : inner) check(row);
}

}  // namespace
