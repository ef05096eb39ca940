// The two engine operations over real friso and real text, checked against
// what a bare friso loop produces for the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "../support/kavri_test_text.h"
#include "engine_test_support.h"

namespace {

using engine_test::BareFriso;
using engine_test::entry_t;
using engine_test::Entries;
using engine_test::HeapGrowthPerRun;
using engine_test::Manager;
using engine_test::Own;
using engine_test::UnsignedLess;
using engine_test::word_t;
using engine_test::Words;

const kavri_cwseg_options_t kAllOff{0, 0, 0};

// Every 13th line of both test texts: about four hundred and seventy lines
// from all over them.
std::vector<std::string> SampleLines() {
  std::vector<std::string> sample;
  for (const char *name : kavri_test::kTestTexts) {
    const std::vector<std::string> lines = kavri_test::TestTextLines(name);
    for (size_t i = 0; i < lines.size(); i += 13) sample.push_back(lines[i]);
  }
  return sample;
}

// The frequency entries that a raw sequence implies: every distinct word in
// unsigned byte order, keyed by its first occurrence, with its count.
std::vector<entry_t> ExpectedEntries(const std::vector<word_t> &raw) {
  std::map<std::string, entry_t, bool (*)(const std::string &, const std::string &)> counted(
      UnsignedLess);
  for (const word_t &word : raw) {
    auto [entry, inserted] = counted.try_emplace(word.text, entry_t{word, 0});
    ++entry->second.count;
  }
  std::vector<entry_t> entries;
  for (const auto &[text, entry] : counted) entries.push_back(entry);
  return entries;
}

TEST(EngineFrisoTest, RawSequenceIsFrisosOwnWithNoFlagOn) {
  const std::vector<std::string> lines = SampleLines();
  size_t words_seen = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("sample line " + std::to_string(i));
    const std::string &line = lines[i];
    const std::vector<word_t> expected = BareFriso(line.c_str());
    words_seen += expected.size();

    auto raw = Own(Manager().RawSegmenting(&kAllOff, line.c_str(), line.size()));
    ASSERT_EQ(raw == nullptr, expected.empty());
    ASSERT_EQ(Words(raw.get()), expected);
    if (raw) {
      for (const kavri_cwseg_token_t &token : *raw) ASSERT_EQ(token.word[token.length], '\0');
    }

    // No options at all is every flag off.
    auto unfiltered = Own(Manager().RawSegmenting(nullptr, line.c_str(), line.size()));
    ASSERT_EQ(Words(unfiltered.get()), expected);
  }
  EXPECT_GT(words_seen, 1000u) << "the sample should exercise friso";
}

TEST(EngineFrisoTest, FrequencyMapCountsTheRawWords) {
  const std::vector<std::string> lines = SampleLines();
  size_t repeats_seen = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("sample line " + std::to_string(i));
    const std::string &line = lines[i];
    const std::vector<word_t> raw = BareFriso(line.c_str());

    auto map = Own(Manager().Segmenting(&kAllOff, line.c_str(), line.size()));
    ASSERT_NE(map, nullptr);
    const std::vector<entry_t> entries = Entries(*map);

    // Same words, same counts, first occurrence's key, unsigned byte order.
    ASSERT_EQ(entries, ExpectedEntries(raw));
    uint64_t sum = 0;
    for (const entry_t &entry : entries) sum += entry.count;
    EXPECT_EQ(sum, raw.size());
    for (size_t k = 1; k < entries.size(); ++k) {
      ASSERT_TRUE(UnsignedLess(entries[k - 1].key.text, entries[k].key.text))
          << entries[k - 1] << " before " << entries[k];
    }
    repeats_seen += raw.size() - entries.size();
  }
  EXPECT_GT(repeats_seen, 100u) << "the sample should repeat words";
}

TEST(EngineFrisoTest, TextWithoutTokensGivesNullSequenceAndEmptyMap) {
  for (const char *text : {"", "\0abc"}) {
    SCOPED_TRACE(std::string("text \"") + text + "\"");
    ASSERT_TRUE(BareFriso(text).empty());
    EXPECT_EQ(Own(Manager().RawSegmenting(&kAllOff, text, 0)), nullptr);
    auto map = Own(Manager().Segmenting(&kAllOff, text, 0));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->empty());
  }
}

// Texts whose every friso word the options drop.  Each dropped buffer is
// freed: the heap holds afterwards what it held before.
TEST(EngineFrisoTest, OptionsThatDropEveryWordLeaveNothing) {
  struct row_t {
    const char *text;
    kavri_cwseg_options_t options;
  };
  const row_t rows[] = {
      {"abc 123 x1", {0, 0, 1}},
      {"42 3.14 ...", {1, 0, 0}},
      {"abc DEF xyz", {0, 1, 0}},
      {"abc 42 x1.2 ...", {1, 1, 1}},
  };
  for (const row_t &row : rows) {
    SCOPED_TRACE(std::string("text \"") + row.text + "\"");
    ASSERT_FALSE(BareFriso(row.text).empty());
    EXPECT_EQ(Own(Manager().RawSegmenting(&row.options, row.text, 0)), nullptr);
    auto map = Own(Manager().Segmenting(&row.options, row.text, 0));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->empty());

    EXPECT_LT(HeapGrowthPerRun([&] {
                Own(Manager().RawSegmenting(&row.options, row.text, 0));
                Own(Manager().Segmenting(&row.options, row.text, 0));
              }),
              engine_test::kNoLeakPerRun);
  }
}

// text_len travels with the text and is not read: the text ends at its first
// NUL whatever length comes with it.
TEST(EngineFrisoTest, TextEndsAtItsFirstNulWhateverTextLen) {
  std::vector<std::string> texts{"abc 123 \xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA\xE6\xB0\x91"};
  for (const std::string &line : kavri_test::TestTextLines(kavri_test::kSimplifiedText, 2)) {
    texts.push_back(line);
  }

  for (const std::string &text : texts) {
    SCOPED_TRACE("text \"" + text + "\"");
    const std::vector<word_t> expected_raw = Words(
        Own(Manager().RawSegmenting(&kAllOff, text.c_str(), text.size())).get());
    const std::vector<entry_t> expected_map =
        Entries(*Own(Manager().Segmenting(&kAllOff, text.c_str(), text.size())));
    ASSERT_FALSE(expected_raw.empty());

    // More text after a NUL, which the engine must not see.
    std::string with_tail = text;
    with_tail.push_back('\0');
    with_tail += "\xE7\xBB\x8F\xE6\xB5\x8E tail 99";
    for (const uint64_t text_len : {uint64_t{0}, uint64_t{text.size()}, uint64_t{with_tail.size()},
                                    std::numeric_limits<uint64_t>::max()}) {
      SCOPED_TRACE("text_len " + std::to_string(text_len));
      EXPECT_EQ(Words(Own(Manager().RawSegmenting(&kAllOff, with_tail.c_str(), text_len)).get()),
                expected_raw);
      EXPECT_EQ(Entries(*Own(Manager().Segmenting(&kAllOff, with_tail.c_str(), text_len))),
                expected_map);
    }
  }
}

}  // namespace
