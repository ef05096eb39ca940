// The engine operations over token streams that friso will not produce on
// demand (chosen pos values, repeats, NULs inside a word, odd lengths).  The
// friso singleton's next_token is swapped for a player of a script for the
// length of each test; this executable runs alone because of that swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace {

using engine_test::Entries;
using engine_test::entry_t;
using engine_test::HeapGrowthPerRun;
using engine_test::Own;
using engine_test::word_t;
using engine_test::Words;

// One token as friso would hand it over: the bytes written into the token's
// word (a NUL follows them), and its length and pos fields.
struct script_token_t {
  std::string bytes;
  uint8_t length;
  uint8_t pos;
};

// A token whose length is that of its text.
script_token_t T(const std::string &text, uint8_t pos) {
  return {text, static_cast<uint8_t>(text.size()), pos};
}
word_t W(const std::string &text, uint8_t pos) {
  return {text, static_cast<unsigned>(text.size()), pos};
}
entry_t E(const std::string &text, uint8_t pos, uint32_t count) { return {W(text, pos), count}; }
std::string Repeat(const std::string &text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Script state: the tests of this executable run on one thread.
std::vector<script_token_t> g_script;
size_t g_next = 0;

friso_token_t PlayScript(friso_t, friso_config_t, friso_task_t task) {
  if (g_next == g_script.size()) return nullptr;
  const script_token_t &next = g_script[g_next++];
  friso_token_entry &token = *task->token;
  // Stale bytes behind the word: a copy that runs past the word's NUL or past
  // its length picks them up.
  std::memset(token.word, 'Z', sizeof token.word);
  const size_t n = std::min(next.bytes.size(), sizeof token.word - 1);
  std::memcpy(token.word, next.bytes.data(), n);
  token.word[n] = '\0';
  token.length = next.length;
  token.pos = static_cast<char>(next.pos);
  return task->token;
}

class ScriptedEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = engine_test::FrisoInit().Config();
    saved_ = config_->next_token;
    config_->next_token = &PlayScript;
  }
  void TearDown() override {
    config_->next_token = saved_;
    g_script.clear();
    g_next = 0;
  }

  static void Load(const std::vector<script_token_t> &script) {
    g_script = script;
    g_next = 0;
  }
  engine_test::owned_seq_t Raw(const kavri_cwseg_options_t *options) const {
    g_next = 0;
    return Own(algorithm_.RawSegmenting(&engine_test::FrisoInit(), options, kText, 0));
  }
  engine_test::owned_map_t Frequencies(const kavri_cwseg_options_t *options) const {
    g_next = 0;
    return Own(algorithm_.Segmenting(&engine_test::FrisoInit(), options, kText, 0));
  }

 private:
  static constexpr char kText[] = "the script decides";  // friso never reads it
  kavri_cwseg_algimpl_friso_t algorithm_;
  friso_config_t config_ = nullptr;
  friso_token_t (*saved_)(friso_t, friso_config_t, friso_task_t) = nullptr;
};

// ---------------------------------------------------------------------------
// Token streams: what the sequence and the map make of them.
// ---------------------------------------------------------------------------

struct playback_case_t {
  const char *name;
  std::vector<script_token_t> script;
  kavri_cwseg_options_t options;
  std::vector<word_t> raw;
  std::vector<entry_t> entries;
};

const std::string kZhong = "\xE4\xB8\xAD";    // 中
const std::string kGuo = "\xE5\x9B\xBD";      // 国
const std::string kRen = "\xE4\xBA\xBA";      // 人
const std::string kDe = "\xE7\x9A\x84";       // 的
const std::string kZhongguo = kZhong + kGuo;  // 中国

const playback_case_t kPlaybackCases[] = {
    {"B A B B: A once, then B three times",
     {T("B", 1), T("A", 2), T("B", 3), T("B", 4)},
     {0, 0, 0},
     {W("B", 1), W("A", 2), W("B", 3), W("B", 4)},
     {E("A", 2, 1), E("B", 1, 3)}},
    {"one word under two pos: one entry with the first pos",
     {T(kZhongguo, 7), T(kZhongguo, 9)},
     {0, 0, 0},
     {W(kZhongguo, 7), W(kZhongguo, 9)},
     {E(kZhongguo, 7, 2)}},
    {"three occurrences stay at their places with their own pos",
     {T(kDe, 1), T(kZhongguo, 2), T(kDe, 3), T(kRen, 4), T(kDe, 5)},
     {0, 0, 0},
     {W(kDe, 1), W(kZhongguo, 2), W(kDe, 3), W(kRen, 4), W(kDe, 5)},
     {E(kZhongguo, 2, 1), E(kRen, 4, 1), E(kDe, 1, 3)}},
    {"dropped words leave no gap",
     {T(kZhong, 1), T("42", 2), T(kGuo, 3), T("abc", 4), T("3.14", 5), T("x1", 6), T(kRen, 7)},
     {1, 1, 0},
     {W(kZhong, 1), W(kGuo, 3), W("x1", 6), W(kRen, 7)},
     {E("x1", 6, 1), E(kZhong, 1, 1), E(kRen, 7, 1), E(kGuo, 3, 1)}},
    {"every word dropped", {T("42", 1), T("abc", 2), T("", 3), T("x1.2", 4)}, {0, 0, 1}, {}, {}},
    {"prefix first, upper case before lower, ASCII before high bytes",
     {T(kZhong, 1), T("ba", 2), T("b", 3), T("a", 4), T("B", 5), T(kZhongguo, 6)},
     {0, 0, 0},
     {W(kZhong, 1), W("ba", 2), W("b", 3), W("a", 4), W("B", 5), W(kZhongguo, 6)},
     {E("B", 5, 1), E("a", 4, 1), E("b", 3, 1), E("ba", 2, 1), E(kZhong, 1, 1),
      E(kZhongguo, 6, 1)}},
    {"the empty word is a word when no flag is on",
     {T("", 3), T("a", 1), T("", 4)},
     {0, 0, 0},
     {W("", 3), W("a", 1), W("", 4)},
     {E("", 3, 2), E("a", 1, 1)}},
    {"words alike in their first 8 bytes order by the rest",
     {T("abcdefghz", 1), T("abcdefgh", 2), T("abcdefgha", 3), T("abcdefgX", 4),
      T(kZhongguo + kRen + kDe, 5), T(kZhongguo + kRen, 6), T(kZhongguo + kDe, 7),
      T("abcdefgh", 8)},
     {0, 0, 0},
     {W("abcdefghz", 1), W("abcdefgh", 2), W("abcdefgha", 3), W("abcdefgX", 4),
      W(kZhongguo + kRen + kDe, 5), W(kZhongguo + kRen, 6), W(kZhongguo + kDe, 7),
      W("abcdefgh", 8)},
     {E("abcdefgX", 4, 1), E("abcdefgh", 2, 2), E("abcdefgha", 3, 1), E("abcdefghz", 1, 1),
      E(kZhongguo + kRen, 6, 1), E(kZhongguo + kRen + kDe, 5, 1), E(kZhongguo + kDe, 7, 1)}},
    {"a key keeps the length of the first occurrence",
     {{std::string("ab\0cd", 5), 5, 1}, T("ab", 2)},
     {0, 0, 0},
     {{"ab", 5, 1}, W("ab", 2)},
     {{{"ab", 5, 1}, 2}}},
};

TEST_F(ScriptedEngineTest, SequenceAndMapFollowTheTokenStream) {
  for (const playback_case_t &row : kPlaybackCases) {
    SCOPED_TRACE(row.name);
    Load(row.script);
    const engine_test::owned_seq_t raw = Raw(&row.options);
    ASSERT_EQ(raw == nullptr, row.raw.empty());
    EXPECT_EQ(Words(raw.get()), row.raw);
    if (raw) {
      // Every occurrence has a buffer of its own.
      std::set<const char *> buffers;
      for (const kavri_cwseg_token_t &token : *raw) buffers.insert(token.word);
      EXPECT_EQ(buffers.size(), raw->size());
    }

    const engine_test::owned_map_t map = Frequencies(&row.options);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Entries(*map), row.entries);

    // Dropped and repeated words are freed as they come; the owners free the rest.
    EXPECT_LT(HeapGrowthPerRun([this, &row] {
                Raw(&row.options);
                Frequencies(&row.options);
              }),
              engine_test::kNoLeakPerRun);
  }
}

// Distinct words, each twice, in an order unlike their own: up to 64 the map
// places them by rank, beyond that it sorts them, and past its first room it
// grows and hashes them again while it counts.  Their entries come out in
// byte order, each counted twice, whichever way; words alike in their first
// 8 bytes among them send a small map to the sort.
TEST_F(ScriptedEngineTest, DistinctWordsAreCountedAndSortedAtEverySize) {
  const kavri_cwseg_options_t off{0, 0, 0};
  struct size_case_t {
    size_t distinct;
    bool alike;  // words of up to 12 bytes, many alike in their first 8
  };
  for (const size_case_t row : {size_case_t{2, false},
                                {31, false},
                                {33, false},
                                {64, false},
                                {64, true},
                                {65, false},
                                {300, true}}) {
    SCOPED_TRACE(testing::Message() << row.distinct << (row.alike ? " alike" : ""));
    std::vector<std::string> words;
    for (size_t i = 0; i < row.distinct; ++i) {
      const std::string stem(row.alike ? 1 + i % 12 : 1 + i % 3, static_cast<char>('a' + i % 5));
      words.push_back(stem + std::to_string(i));
    }
    std::vector<script_token_t> script;
    const size_t step = row.distinct % 7 != 0 ? 7 : 11;  // prime to the count
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[(i * step + pass) % words.size()];
        script.push_back(T(word, static_cast<uint8_t>(pass)));
      }
    }
    Load(script);
    const engine_test::owned_map_t map = Frequencies(&off);
    std::sort(words.begin(), words.end());
    std::vector<entry_t> expected;
    for (const std::string &word : words) expected.push_back(E(word, 0, 2));
    EXPECT_EQ(Entries(*map), expected);
  }
}

// ---------------------------------------------------------------------------
// Copying one token's word: up to its NUL, never past `length`, NUL-padded
// to `length` + 1 bytes.
// ---------------------------------------------------------------------------

struct copy_case_t {
  const char *name;
  script_token_t token;
  std::string stored;  // the record's length + 1 bytes
};

const copy_case_t kCopyCases[] = {
    {"two Han characters", T(kZhongguo, 0), kZhongguo + '\0'},
    {"a NUL inside the word", {std::string("ab\0cd", 5), 5, 0}, std::string("ab\0\0\0\0", 6)},
    {"a word longer than its length", {"abcdef", 3, 0}, std::string("abc\0", 4)},
    {"length 0 over a non-empty word", {"abc", 0, 0}, std::string(1, '\0')},
    {"the empty word", T("", 0), std::string(1, '\0')},
    {"a 63-byte word, friso's longest", T(std::string(63, 'w'), 0), std::string(63, 'w') + '\0'},
    {"21 Han characters, 63 bytes", T(Repeat(kZhong, 21), 0), Repeat(kZhong, 21) + '\0'},
};

TEST_F(ScriptedEngineTest, WordIsCopiedUpToItsNulAndPaddedToItsLength) {
  const kavri_cwseg_options_t off{0, 0, 0};
  for (const copy_case_t &row : kCopyCases) {
    SCOPED_TRACE(row.name);
    script_token_t token = row.token;
    token.pos = 0xC8;  // a pos above 127 survives as an unsigned byte
    Load({token});
    ASSERT_EQ(row.stored.size(), size_t{token.length} + 1);

    const engine_test::owned_seq_t raw = Raw(&off);
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(raw->size(), 1u);
    const kavri_cwseg_token_t &record = raw->front();
    EXPECT_EQ(record.length, token.length);
    EXPECT_EQ(record.pos, 0xC8);
    EXPECT_EQ(std::string(record.word, row.stored.size()), row.stored);

    const engine_test::owned_map_t map = Frequencies(&off);
    ASSERT_EQ(map->size(), 1u);
    const kavri_cwseg_token_t &key = map->begin()->first;
    EXPECT_EQ(key.length, token.length);
    EXPECT_EQ(key.pos, 0xC8);
    EXPECT_EQ(std::string(key.word, row.stored.size()), row.stored);
  }
}

}  // namespace
