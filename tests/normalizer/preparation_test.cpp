// Tests of the preparation of host text through the exported calls: byte
// order of UCS-2 text, the NUL that ends UTF-8 text, the shortest texts,
// UTF-8 cut off inside a sequence, and a converter that refuses the text.
//
// Host texts are passed in heap blocks that end where the text ends, so that
// a read past the text shows under valgrind or AddressSanitizer (the short
// texts, which show that nothing after text_len counts, excepted).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "kavri_cscvt.h"
#include "kavri_cwseg.h"
#include "kavri_cwseg_normalizer.h"

namespace {

using namespace std::string_literals;
using Units = std::vector<uint16_t>;

// A count value no call produces: shows whether a call wrote it.
constexpr uint64_t kUntouchedCount = 0xDEADBEEFCAFEull;

Units ToUnits(const std::u16string &text) { return Units(text.begin(), text.end()); }

// The UTF-16 of UTF-8 text, through the converter.
Units Utf16Of(const std::string &text) {
  uint16_t *units = nullptr;
  uint64_t length = 0;
  EXPECT_EQ(kavri_cscvt_utf8_to_unicode(nullptr, text.data(), text.size(), &units, &length), 0);
  const Units result(units, units + length);
  kavri_cscvt_dest_recycle(&units);
  return result;
}

uint16_t Swapped(uint16_t unit) { return static_cast<uint16_t>((unit << 8) | (unit >> 8)); }

// What one call returned: its result and the words with their parts of speech.
struct words_t {
  int32_t rc = -1;
  std::vector<std::string> words;
  std::vector<uint32_t> pos;
  bool operator==(const words_t &other) const {
    return rc == other.rc && words == other.words && pos == other.pos;
  }
};

std::ostream &operator<<(std::ostream &os, const words_t &result) {
  os << "rc " << result.rc << ":";
  for (const std::string &word : result.words) os << " [" << word << "]";
  return os;
}

// Checks what every raw call with UTF-8 words promises and collects the
// words: on success at least one item, each word NUL-terminated at its
// length; on failure both host variables as they were.
words_t CollectUtf8Raw(int32_t rc, kavri_cwseg_rawword_t *items, uint64_t count) {
  words_t result;
  result.rc = rc;
  EXPECT_TRUE(rc == 0 || rc == -1) << rc;
  if (rc != 0) {
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(count, kUntouchedCount);
    return result;
  }
  EXPECT_NE(items, nullptr);
  EXPECT_GE(count, 1u);
  for (uint64_t i = 0; i < count; ++i) {
    const char *word = static_cast<const char *>(items[i].word);
    EXPECT_NE(word, nullptr);
    if (word == nullptr) continue;
    EXPECT_EQ(word[items[i].length], '\0') << "item " << i;
    result.words.emplace_back(word, items[i].length);
    result.pos.push_back(items[i].pos);
  }
  kavri_cwseg_recycle_utf8_raw(&items, count);
  EXPECT_EQ(items, nullptr);
  return result;
}

class Preparation : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, nullptr, &handle_), 0);
  }
  static void TearDownTestSuite() { kavri_cwseg_destroy(&handle_); }

  // UCS-2 text into UTF-8 words.  `host` is passed as it is.
  static words_t Ucs2ToUtf8Raw(const Units &host, uint64_t text_len) {
    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = kUntouchedCount;
    const int32_t rc =
        kavri_cwseg_seg_ucs2_to_utf8_raw(handle_, nullptr, host.data(), text_len, &items, &count);
    return CollectUtf8Raw(rc, items, count);
  }
  static words_t Ucs2ToUtf8Raw(const Units &host) { return Ucs2ToUtf8Raw(host, host.size()); }

  // UTF-8 text into UTF-8 words, from a block of exactly `text_len` bytes.
  static words_t Utf8Raw(const std::string &text, uint64_t text_len) {
    const std::vector<char> block(text.begin(), text.begin() + text_len);
    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = kUntouchedCount;
    const int32_t rc =
        kavri_cwseg_seg_utf8_raw(handle_, nullptr, block.data(), block.size(), &items, &count);
    return CollectUtf8Raw(rc, items, count);
  }
  static words_t Utf8Raw(const std::string &text) { return Utf8Raw(text, text.size()); }

  // The distinct UTF-8 words as "word*freq", in the record's order.
  static words_t Utf8Frequencies(const std::string &text) {
    const std::vector<char> block(text.begin(), text.end());
    kavri_cwseg_wordfreq_list_t *list = nullptr;
    words_t result;
    result.rc = kavri_cwseg_seg_utf8(handle_, nullptr, block.data(), block.size(), &list);
    if (result.rc != 0) {
      EXPECT_EQ(list, nullptr);
      return result;
    }
    EXPECT_NE(list, nullptr);
    for (uint32_t i = 0; i < list->count; ++i) {
      const kavri_cwseg_wordfreq_t &item = list->items[i];
      const char *word = static_cast<const char *>(item.word);
      EXPECT_EQ(word[item.length], '\0');
      result.words.push_back(std::string(word, item.length) + "*" + std::to_string(item.freq));
      result.pos.push_back(item.pos);
    }
    kavri_cwseg_recycle_utf8(&list);
    EXPECT_EQ(list, nullptr);
    return result;
  }

  // UTF-8 text into UCS-2 words: only whether the call kept its promises.
  static int32_t Utf8ToUcs2Raw(const std::string &text) {
    const std::vector<char> block(text.begin(), text.end());
    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = kUntouchedCount;
    const int32_t rc = kavri_cwseg_seg_utf8_2_ucs2_raw(handle_, nullptr, block.data(), block.size(),
                                                       &items, &count);
    EXPECT_TRUE(rc == 0 || rc == -1) << rc;
    if (rc == 0) {
      for (uint64_t i = 0; i < count; ++i) EXPECT_NE(items[i].word, nullptr);
      kavri_cwseg_recycle_raw(&items, count);
    } else {
      EXPECT_EQ(items, nullptr);
      EXPECT_EQ(count, kUntouchedCount);
    }
    return rc;
  }

  static kavri_cwseg_handle_t *handle_;
};

kavri_cwseg_handle_t *Preparation::handle_ = nullptr;

// ---- byte order ------------------------------------------------------------

// A text that starts with 0xFFFE is the same text in the other byte order:
// it must give the words of the machine-order text with its leading U+FEFF,
// and the host's buffer must not be swapped in place.
TEST_F(Preparation, SwappedByteOrderMarkReadsLikeMachineOrder) {
  const std::u16string texts[] = {
      u"中华人民共和国成立了",
      u"中\n国人民 银行\r\n2024年 10 月，ａｂ ｃ 三 四",
      u"one two  three\nfour. five 1\n\n2",
      u"",
  };
  for (const std::u16string &text : texts) {
    const Units native = ToUnits(u"\uFEFF" + text);
    Units swapped(native.size());
    std::transform(native.begin(), native.end(), swapped.begin(), Swapped);
    ASSERT_EQ(swapped.front(), 0xFFFE);
    const Units host_before = swapped;

    const words_t expected = Ucs2ToUtf8Raw(native);
    ASSERT_EQ(expected.rc, 0);
    ASSERT_FALSE(expected.words.empty());
    EXPECT_EQ(expected.words.front().rfind("\xEF\xBB\xBF", 0), 0u) << "the mark stays in place";

    EXPECT_EQ(Ucs2ToUtf8Raw(swapped), expected) << expected;
    EXPECT_EQ(swapped, host_before) << "host buffer written";
  }
}

// ---- normalisation ---------------------------------------------------------

// The engine sees the normalised text: the words are those of the joined
// lines, and no line break that the normaliser drops comes back as a word.
TEST_F(Preparation, EngineSeesTheNormalisedText) {
  const std::string text = "中华\n人民共和国\r\n成立了 。 one\ntwo  three 2024\n\n10 月";
  std::vector<char> joined;
  kavri_cwseg_normalizer_t<char>::Normalizing(text.data(), text.size(), joined);
  const std::string normalised(joined.begin(), joined.end());
  ASSERT_NE(normalised, text);

  const words_t expected = Utf8Raw(normalised);
  ASSERT_EQ(expected.rc, 0);
  EXPECT_EQ(Utf8Raw(text), expected);
  for (const std::string &word : expected.words) {
    EXPECT_EQ(word.find_first_of("\r "), std::string::npos) << testing::PrintToString(word);
  }
  EXPECT_EQ(std::count(expected.words.begin(), expected.words.end(), "\n"), 1)
      << "the line break between 2024 and 10 stays";

  // UCS-2 text runs the same rules over 16-bit units; this text has no
  // character on which the two differ.
  EXPECT_EQ(Ucs2ToUtf8Raw(Utf16Of(text)), expected);
}

// ---- the NUL that ends the engine's text -----------------------------------

TEST_F(Preparation, EmbeddedNulEndsTheText) {
  struct nul_case_t {
    std::string text;    // with a NUL inside
    std::string before;  // what precedes the first NUL
  };
  const nul_case_t cases[] = {
      {"中华人民共和国\0成立了"s, "中华人民共和国"},
      {"abc def\0ghi jkl\0mno"s, "abc def"},
      {"一二三 \0 四五六"s, "一二三 "},
      {"\0中国"s, ""},
  };
  for (const nul_case_t &row : cases) {
    SCOPED_TRACE(row.before);
    words_t raw_before;  // no call takes an empty text: no word, and -1
    words_t freq_before;
    freq_before.rc = 0;
    if (!row.before.empty()) {
      raw_before = Utf8Raw(row.before);
      freq_before = Utf8Frequencies(row.before);
      ASSERT_EQ(raw_before.rc, 0);
    }
    EXPECT_EQ(Utf8Raw(row.text), raw_before);
    EXPECT_EQ(Utf8Frequencies(row.text), freq_before);

    // A 0 unit in UCS-2 text becomes the NUL byte, with the same effect.
    const Units units = Utf16Of(row.text);
    EXPECT_EQ(Ucs2ToUtf8Raw(units), raw_before);
  }
}

// ---- the shortest texts ----------------------------------------------------

// One and two characters pass the normaliser unchanged; nothing after
// text_len is read.
TEST_F(Preparation, OneAndTwoCharacterTexts) {
  struct short_utf8_t {
    std::string host;
    uint64_t text_len;
    std::vector<std::string> words;  // empty: no word, so the raw call fails
                                     // (blanks make no word, line breaks do)
  };
  const short_utf8_t utf8_cases[] = {
      {"abcd", 1, {"a"}}, {"abcd", 2, {"ab"}}, {"7", 1, {"7"}},    {"1 2", 2, {"1"}},
      {" x", 1, {}},      {"  ", 2, {}},       {"\nx", 1, {"\n"}}, {"\n\n", 2, {"\n", "\n"}},
  };
  for (const short_utf8_t &row : utf8_cases) {
    SCOPED_TRACE(row.host.substr(0, row.text_len));
    const words_t result = Utf8Raw(row.host, row.text_len);
    EXPECT_EQ(result.rc, row.words.empty() ? -1 : 0);
    EXPECT_EQ(result.words, row.words);
  }

  struct short_ucs2_t {
    std::u16string host;
    uint64_t text_len;
    std::vector<std::string> words;
  };
  const short_ucs2_t ucs2_cases[] = {
      {u"中国人", 1, {"中"}},
      {u"中国人", 2, {"中国"}},
      {u" a", 2, {"a"}},
      {u"\r\n", 2, {"\r", "\n"}},
  };
  for (const short_ucs2_t &row : ucs2_cases) {
    SCOPED_TRACE(row.text_len);
    const words_t result = Ucs2ToUtf8Raw(ToUnits(row.host), row.text_len);
    EXPECT_EQ(result.rc, row.words.empty() ? -1 : 0);
    EXPECT_EQ(result.words, row.words);
  }
}

// ---- UTF-8 cut off inside a sequence ---------------------------------------

// friso takes the length of a sequence from its lead byte, up to 8 bytes for
// 0xFF, and reads that many even when the text ends sooner.  The engine text
// is padded with NULs for it; run this test under valgrind to see that every
// read stays inside the block.  Here: every call returns and keeps its
// promises, the words are pieces of the text in order (friso skips what it
// takes for a blank, e.g. E3 00 00 is U+3000), and whatever friso took from
// beyond the text is padding.
TEST_F(Preparation, SequenceCutOffAtTheEnd) {
  std::vector<std::string> texts = {"中\xE4\xB8", "\xF0\x9F\x98", "ab\xF0\x9F", "中文\xE4\xB8"};
  for (int lead = 0xC0; lead <= 0xFF; ++lead) {
    for (const char *before : {"", "abc", "中文"}) {
      texts.push_back(std::string(before) + static_cast<char>(lead));
    }
  }
  size_t texts_with_words = 0;
  for (const std::string &text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const words_t raw = Utf8Raw(text);
    size_t at = 0;
    for (const std::string &word : raw.words) {
      const size_t inside = std::strlen(word.c_str());
      const size_t found = text.find(word.substr(0, inside), at);
      ASSERT_NE(found, std::string::npos) << testing::PrintToString(word);
      at = found + inside;
      EXPECT_EQ(word.substr(inside), std::string(word.size() - inside, '\0'))
          << "bytes from beyond the text";
    }
    texts_with_words += raw.rc == 0;

    const words_t frequencies = Utf8Frequencies(text);
    EXPECT_EQ(frequencies.rc, 0);
    EXPECT_EQ(frequencies.words.empty(), raw.words.empty());
    // The converter may refuse such a word; either way the call keeps its
    // promises.
    Utf8ToUcs2Raw(text);
  }
  EXPECT_GT(texts_with_words, texts.size() / 2);
}

// ---- a converter that refuses the text -------------------------------------

// The fixture's handle has no converter context, so conversion is strict and
// a lone surrogate fails the whole text: every UCS-2 call gives -1 and
// leaves the host's variables as they were.  A surrogate is lone in the text
// as the host gave it, before its lines are joined: joining drops the blanks
// and line breaks between D800 and DC00 but never makes them a pair.  Run
// under valgrind, nothing of the call is left behind.
TEST_F(Preparation, ConverterRefusesTheText) {
  const Units texts[] = {
      {'a', 0xD800, 'b'},
      {0xDC00},
      {'a', 'b', 0xDBFF},
      {0xFFFE, 0x00D8, 0x2D4E},  // lone surrogate once swapped: FEFF D800 4E2D
      {0xD800, ' ', 0xDC00},
      {0xD83D, ' ', '\t', 0xDE00},
      {0x4E2D, 0xDBFF, '\r', '\n', 0xDFFF, 0x6587},
      {0xFFFE, 0x3DD8, 0x0A00, 0x00DE},  // swapped: FEFF D83D 000A DE00
      {0xD800, 0xDC00, ' ', 0xDC00},     // a pair, then a lone low surrogate
      {'a', 0xD800, 0, 0xDC00},          // the text ends at the 0 unit
  };
  using raw_call_t = int32_t (*)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                 const uint16_t *, uint64_t, kavri_cwseg_rawword_t **, uint64_t *);
  using freq_call_t = int32_t (*)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                                  const uint16_t *, uint64_t, kavri_cwseg_wordfreq_list_t **);
  const raw_call_t raw_calls[] = {kavri_cwseg_seg_ucs2_raw, kavri_cwseg_seg_ucs2_to_utf8_raw};
  const freq_call_t freq_calls[] = {kavri_cwseg_seg, kavri_cwseg_seg_ucs2,
                                    kavri_cwseg_seg_ucs2_to_utf8};
  for (const Units &text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    for (const raw_call_t call : raw_calls) {
      kavri_cwseg_rawword_t *items = nullptr;
      uint64_t count = kUntouchedCount;
      EXPECT_EQ(call(handle_, nullptr, text.data(), text.size(), &items, &count), -1);
      EXPECT_EQ(items, nullptr);
      EXPECT_EQ(count, kUntouchedCount);
    }
    for (const freq_call_t call : freq_calls) {
      kavri_cwseg_wordfreq_list_t *list = nullptr;
      EXPECT_EQ(call(handle_, nullptr, text.data(), text.size(), &list), -1);
      EXPECT_EQ(list, nullptr);
    }
  }

  // The same texts pass with a context that replaces what it cannot convert,
  // each lone surrogate becoming one U+FFFD where it stood: the words are
  // those of the text with U+FFFD written in place of its lone surrogates
  // (in the text's own byte order), which the strict handle takes.
  void *replacing = nullptr;
  ASSERT_EQ(kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &replacing), 0);
  kavri_cwseg_handle_t *handle = nullptr;
  ASSERT_EQ(kavri_cwseg_init(KAVRI_CONF_DIR, replacing, &handle), 0);
  for (const Units &text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const bool swapped = text.front() == 0xFFFE;
    Units repaired = text;
    for (size_t i = 0; i < repaired.size(); ++i) {
      const auto unit = [&](size_t at) { return swapped ? Swapped(repaired[at]) : repaired[at]; };
      const bool high = (unit(i) & 0xFC00) == 0xD800, low = (unit(i) & 0xFC00) == 0xDC00;
      if (high && i + 1 < repaired.size() && (unit(i + 1) & 0xFC00) == 0xDC00) {
        ++i;
      } else if (high || low) {
        repaired[i] = swapped ? Swapped(0xFFFD) : 0xFFFD;
      }
    }
    ASSERT_NE(repaired, text);
    const words_t expected = Ucs2ToUtf8Raw(repaired);
    ASSERT_EQ(expected.rc, 0);

    kavri_cwseg_rawword_t *items = nullptr;
    uint64_t count = kUntouchedCount;
    const int32_t rc =
        kavri_cwseg_seg_ucs2_to_utf8_raw(handle, nullptr, text.data(), text.size(), &items, &count);
    EXPECT_EQ(CollectUtf8Raw(rc, items, count), expected);
  }
  kavri_cwseg_destroy(&handle);
  kavri_cscvt_destroy(&replacing);
}

}  // namespace
