// Traditional Chinese through the default configuration: every row of
// traditional.tsv, through the UTF-8 and the UCS-2 calls.  The words that
// the row names must come out whole, and the words must be the text as it
// was written: the lexicon holds traditional forms, the text is never
// converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavri_cwseg.h"
#include "test_codec.h"

namespace {

struct sentence_t {
  std::string form;  // standard, tw or hk
  std::string text;
  std::vector<std::string> whole;  // words that must come out whole
};

std::vector<sentence_t> ReadSentences() {
  std::ifstream in(KAVRI_LEXICON_FIXTURE);
  std::vector<sentence_t> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    sentence_t row;
    std::string whole;
    std::getline(fields, row.form, '\t');
    std::getline(fields, row.text, '\t');
    std::getline(fields, whole);
    std::istringstream words(whole);
    for (std::string word; words >> word;) row.whole.push_back(word);
    rows.push_back(row);
  }
  return rows;
}

class Traditional : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &handle_), 0) << KAVRI_CONF_DIR;
  }
  static void TearDownTestSuite() { kavri_cwseg_destroy(&handle_); }

  // The words of `text` in order, through the UTF-8 call.
  static std::vector<std::string> Utf8Words(const std::string &text) {
    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = 0;
    std::vector<std::string> words;
    if (kavri_cwseg_seg_utf8_raw(handle_, nullptr, text.data(), text.size(), &items, &count) != 0)
      return words;
    for (uint64_t i = 0; i < count; ++i)
      words.emplace_back(static_cast<const char *>(items[i].word), items[i].length);
    kavri_cwseg_recycle_utf8_raw(&items, count);
    return words;
  }

  // The same through the UCS-2 call with UCS-2 words, decoded by the tests'
  // own codec.
  static std::vector<std::string> Ucs2Words(const std::string &text) {
    const std::vector<uint16_t> units = kavri_test::Utf16Of(text);
    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = 0;
    std::vector<std::string> words;
    if (kavri_cwseg_seg_ucs2_raw(handle_, nullptr, units.data(), units.size(), &items, &count) != 0)
      return words;
    for (uint64_t i = 0; i < count; ++i)
      words.push_back(
          kavri_test::Utf8Of(static_cast<const uint16_t *>(items[i].word), items[i].length));
    kavri_cwseg_recycle_raw(&items, count);
    return words;
  }

  static kavri_cwseg_handle_t *handle_;
};

kavri_cwseg_handle_t *Traditional::handle_ = nullptr;

std::string Joined(const std::vector<std::string> &words, const char *between = "") {
  std::string text;
  for (const std::string &word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

TEST_F(Traditional, CommonWordsComeOutWholeAsWritten) {
  const std::vector<sentence_t> rows = ReadSentences();
  ASSERT_GE(rows.size(), 10u) << KAVRI_LEXICON_FIXTURE;
  for (const char *form : {"standard", "tw", "hk"}) {
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [form](const sentence_t &row) { return row.form == form; }))
        << "no " << form << " sentence";
  }
  for (const sentence_t &row : rows) {
    for (const auto &[road, words] : {std::pair{"UTF-8", Utf8Words(row.text)},
                                      std::pair{"UCS-2", Ucs2Words(row.text)}}) {
      SCOPED_TRACE(row.form + " " + road + ": " + Joined(words, "|"));
      EXPECT_EQ(Joined(words), row.text);
      for (const std::string &word : row.whole) {
        EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
      }
    }
  }
}

}  // namespace
