// The compiled trie finds exactly its keys, with their entries, whichever
// search its alphabet takes: narrow ids for fewer than 16,384 characters,
// the cells' own ids beyond, and no table of three-byte characters past
// 65,534.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/fast/kavri_cwseg_fast_lexicon.h"
#include "test_codec.h"

namespace {

// UTF-8 of a code point of up to four bytes.
std::string Utf8(uint32_t u) {
  std::string out;
  kavri_test::AppendUtf8(u, out);
  return out;
}

// A friso table of keys, each entry's frequency its index plus one.
class table_t {
 public:
  explicit table_t(const std::vector<std::string> &keys) : keys_(keys), entries_(keys.size()) {
    table_ = new_hash_table();
    for (size_t i = 0; i < keys_.size(); ++i) {
      entries_[i].length = static_cast<uchar_t>(keys_[i].size());
      entries_[i].fre = static_cast<uint_t>(i + 1);
      hash_put_mapping(table_, const_cast<char *>(keys_[i].c_str()), &entries_[i]);
    }
  }
  ~table_t() { free_hash_table(table_, nullptr); }
  table_t(const table_t &) = delete;
  table_t &operator=(const table_t &) = delete;
  const friso_hash_cdt &Table() const { return *table_; }

 private:
  std::vector<std::string> keys_;
  std::vector<lex_entry_cdt> entries_;
  friso_hash_t table_;
};

struct alphabet_case_t {
  const char *name;
  uint32_t characters;  // distinct code points, from U+4E00 on (surrogates skipped)
};

void PrintTo(const alphabet_case_t &c, std::ostream *os) { *os << c.name; }

class TrieTest : public ::testing::TestWithParam<alphabet_case_t> {};

TEST_P(TrieTest, FindsExactlyItsKeys) {
  std::vector<uint32_t> points;
  for (uint32_t u = 0x4E00; points.size() < GetParam().characters; ++u) {
    if (u < 0xD800 || u > 0xDFFF) points.push_back(u);
  }
  // Every character alone, and words of two and three of them whose
  // characters lie far apart in the alphabet, so that long runs of children
  // are searched at every depth; some two-character words are leaves.
  std::vector<std::string> keys, absent;
  for (uint32_t u : points) keys.push_back(Utf8(u));
  const size_t count = points.size();
  for (size_t i = 0; i < count; i += 7) {
    const std::string a = Utf8(points[i]);
    for (size_t step : {1ul, 97ul, count / 3, count - 1}) {
      const std::string b = Utf8(points[(i + step) % count]);
      keys.push_back(a + b);
      keys.push_back(a + b + Utf8(points[(i + 2 * step) % count]));
      absent.push_back(a + b + Utf8(points[(i + 2 * step + 1) % count]));
    }
    absent.push_back(a + Utf8(points[(i + 2) % count]));
    // A word whose first two characters are none: a node with children
    // and no key.
    const std::string prefix = a + Utf8(points[(i + 5) % count]);
    keys.push_back(prefix + Utf8(points[(i + 11) % count]));
    absent.push_back(prefix);
  }
  table_t table(keys);
  kavri_fast::trie_t trie;
  ASSERT_TRUE(trie.Build(table.Table()));
  ASSERT_EQ(trie.Arrays().alphabet, count);

  for (const std::string &key : keys) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(key.data());
    const kavri_fast::entry_t *entry = trie.FindEntry(bytes, key.size());
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->size, key.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(trie.Key(*entry)), entry->size), key);
  }
  const std::unordered_set<std::string> listed(keys.begin(), keys.end());
  for (const std::string &text : absent) {
    if (listed.count(text) != 0) continue;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    EXPECT_EQ(trie.FindEntry(bytes, text.size()), nullptr) << text;
  }
  // A character outside the alphabet leads nowhere.
  const std::string outside = Utf8(0x1F600);
  EXPECT_EQ(trie.Find(reinterpret_cast<const unsigned char *>(outside.data()), outside.size()),
            kavri_fast::trie_t::kNone);
}

// Runs of every length from 1 to past two of the narrow search's scans,
// each child found and every other character of the alphabet not, so that
// an id below, between and above a run's children meets each step of the
// search and the scan of its last ids.
TEST(TrieRunTest, FindsEveryChildOfRunsOfEveryLength) {
  constexpr size_t kPool = 97, kLongest = 40;
  std::vector<std::string> pool, parents, keys;
  for (uint32_t u = 0x4E00; pool.size() < kPool; ++u) pool.push_back(Utf8(u));
  for (uint32_t u = 0x6000; parents.size() < kLongest; ++u) parents.push_back(Utf8(u));
  keys = pool;
  std::unordered_set<std::string> words;
  for (size_t n = 1; n <= kLongest; ++n) {
    for (size_t k = 0; k < n; ++k) words.insert(parents[n - 1] + pool[(7 * n + 2 * k) % kPool]);
  }
  keys.insert(keys.end(), words.begin(), words.end());
  table_t table(keys);
  kavri_fast::trie_t trie;
  ASSERT_TRUE(trie.Build(table.Table()));

  for (const std::string &parent : parents) {
    for (const std::string &child : pool) {
      const std::string text = parent + child;
      const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
      EXPECT_EQ(trie.FindEntry(bytes, text.size()) != nullptr, words.count(text) != 0) << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Alphabets, TrieTest,
                         ::testing::Values(alphabet_case_t{"small", 3000},
                                           alphabet_case_t{"past_14_bits", 20000},
                                           alphabet_case_t{"past_16_bits", 70000}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
