// The fast engine against friso, side by side in one process on the same
// friso singleton: the same words, lengths and pos in the same order, and
// the same frequency maps, for every option setting, over the tests' tables,
// a table of hard cases, the tests' real text and generated hostile text.  Built once for each
// test configuration (KAVRI_FAST_CONF_DIR), each in its own process, since
// the friso singleton lives as long as the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../engine/engine_test_support.h"
#include "../support/kavri_test_text.h"
#include "engine/fast/kavri_cwseg_fast.h"
#include "fast_hostile_text.h"

namespace {

using engine_test::Entries;
using engine_test::Own;
using engine_test::Words;

const kavri_friso_init_t &Init() {
  static const kavri_friso_init_t *init =
      kavri_singleton_t<kavri_friso_init_t>::GetInstance(KAVRI_FAST_CONF_DIR);
  if (init == nullptr || !init->IsReady()) {
    std::fprintf(stderr, "friso not ready with %s\n", KAVRI_FAST_CONF_DIR);
    std::abort();
  }
  return *init;
}

const kavri_cwseg_algimpl_fast_t &Fast() {
  static const std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast =
      kavri_cwseg_algimpl_fast_t::Compile(Init());
  if (!fast) {
    std::fprintf(stderr, "the fast engine does not cover %s: %s\n", KAVRI_FAST_CONF_DIR,
                 kavri_cwseg_algimpl_fast_t::UncoveredSetting(Init()));
    std::abort();
  }
  return *fast;
}

// Every option record the calls take: none, and each combination of flags.
std::vector<kavri_cwseg_options_t> OptionSettings() {
  std::vector<kavri_cwseg_options_t> settings;
  for (uint32_t bits = 0; bits < 8; ++bits) {
    settings.push_back({bits & 1u, (bits >> 1) & 1u, (bits >> 2) & 1u});
  }
  return settings;
}

// Compares both engines on one text through all four calls; false (with
// the failure reported) at the first difference.
bool SameWords(const std::string &text, const kavri_cwseg_options_t *options) {
  // The library hands the engine its text followed by NULs, which friso's
  // reads past a cut character find.
  std::string padded = text;
  padded.append(8, '\0');
  const char *engine_text = padded.c_str();
  const kavri_friso_init_t &init = Init();
  const kavri_cwseg_algimpl_friso_t friso;
  const kavri_cwseg_algimpl_fast_t &fast = Fast();

  const auto friso_raw = Own(friso.RawSegmenting(&init, options, engine_text, text.size()));
  const auto fast_raw = Own(fast.RawSegmenting(&init, options, engine_text, text.size()));
  const auto fast_raw2 = Own(fast.RawSegment(&init, options, engine_text, text.size()));
  EXPECT_EQ(friso_raw == nullptr, fast_raw == nullptr) << "text: " << text;
  const auto expected = Words(friso_raw.get());
  const auto got = Words(fast_raw.get());
  if (expected != got || Words(fast_raw2.get()) != got) {
    size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
    ADD_FAILURE() << "raw words differ at word " << at << " of text [" << text << "]: friso "
                  << (at < expected.size() ? ::testing::PrintToString(expected[at]) : "end")
                  << ", fast " << (at < got.size() ? ::testing::PrintToString(got[at]) : "end");
    return false;
  }

  const auto friso_map = Own(friso.Segmenting(&init, options, engine_text, text.size()));
  const auto fast_map = Own(fast.Segmenting(&init, options, engine_text, text.size()));
  const auto fast_map2 = Own(fast.Segment(&init, options, engine_text, text.size()));
  if (Entries(*friso_map) != Entries(*fast_map) || Entries(*fast_map2) != Entries(*fast_map)) {
    ADD_FAILURE() << "frequency maps differ for text [" << text << "]";
    return false;
  }
  return true;
}

// Hard cases, one a row: folding, the reading state friso keeps between its
// routines, latin words at friso's 64-byte limit, units, mixed words and
// ill-formed UTF-8.
const char *const kHardCases[] = {
    "",
    "中国人民银行",
    "中国A",
    "中国ABC中国",
    "卡拉OK",
    "卡拉ok歌厅",
    "漂亮MM",
    "A股上涨",
    "a咖",
    "Ａ股",
    "c++ and C#",
    "高3学生",
    "高３",
    "2024年5月1日",
    "3.14米",
    "1.2.3米",
    "a.5米",
    "12%的人",
    "１２３４年",
    "ＡＢＣｄｅｆ",
    "Ｈｅｌｌｏ，世界！",
    "qq2013发布",
    "chenxin.",
    "chenxin...",
    "x@y.com",
    "a&b#c+d%",
    "%%%",
    "...",
    "!!!",
    "abc def",
    "abc\tdef",
    "abc\ndef\n",
    "\n\n\n",
    "\r\n",
    "　全角空格　",
    "、。〈〉《》「」",
    "ｘ射线",
    "x射线",
    "ok了吗",
    "U盘",
    "u盘",
    "Ｕ盘",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "1111111111111111111111111111111111111111111111111111111111111111111年",
    "ＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡＡ",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.b",
    "中华人民共和国中华人民共和国中华人民共和国",
    "研究生命起源",
    "结合成分子时",
    "他说的确实在理",
    "乒乓球拍卖完了",
    "中",
    "中国",
    "国中",
    "一",
    "一一一一一一一",
    "\x80",
    "\xBF\xBF",
    "\xC0\xB1\xC0\xB2",
    "\xC1\x81",
    "\xC3\xA9t\xC3\xA9",
    "\xE4\xB8",
    "\xE4\xB8\xAD\xE5",
    "\xF0\x9F\x98\x80",
    "\xF0\x9F\x98\x80中文",
    "\xFF",
    "\xFE\xFF",
    ("\xFF"
     "abcdefgh"),
    ("\xE4"
     "AB中国"),
    "abc\xE4\xB8",
    "中\xE0\x81",
    "中国\xE3\x80\x80人",
    ("ab\xC0\xB1"
     "cd"),
    "12\xC0\xB1",
    "ア イ ウ",
    "한국어",
    "ⅠⅡⅢ",
    "①②③",
    "℃℉",
    "30℃",
};

std::vector<std::string> TableTexts() {
  std::vector<std::string> texts(std::begin(kHardCases), std::end(kHardCases));
  std::ifstream tsv(KAVRI_TESTS_DIR "/lexicon/traditional.tsv", std::ios::binary);
  for (std::string line; std::getline(tsv, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    const size_t end = line.find('\t', tab + 1);
    texts.push_back(line.substr(tab + 1, end - tab - 1));
  }
  return texts;
}

TEST(FastDifferentialTest, TablesGiveFrisosWordsWithEveryOption) {
  const auto texts = TableTexts();
  ASSERT_GT(texts.size(), std::size(kHardCases)) << "traditional.tsv not read";
  std::string all;
  for (const std::string &text : texts) {
    for (const kavri_cwseg_options_t &options : OptionSettings()) {
      if (!SameWords(text, &options)) return;
    }
    if (!SameWords(text, nullptr)) return;
    all += text;
    all += ' ';
  }
  EXPECT_TRUE(SameWords(all, nullptr));
}

// The tests' real text, simplified and traditional: each line as a text,
// and each whole file as one text as it stands (CR LF line ends and all).
TEST(FastDifferentialTest, RealTextGivesFrisosWords) {
  const auto options = OptionSettings();
  for (const char *name : kavri_test::kTestTexts) {
    SCOPED_TRACE(name);
    const auto lines = kavri_test::TestTextLines(name);
    ASSERT_GT(lines.size(), 100u);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!SameWords(lines[i], i % 4 == 0 ? &options[i % options.size()] : nullptr)) return;
    }
    if (!SameWords(kavri_test::TestText(name), nullptr)) return;
  }
}

// Hostile text: one text for each seed and size, with the options changing.
TEST(FastDifferentialTest, HostileTextGivesFrisosWords) {
  fast_test::hostile_text_t generator(std::string(KAVRI_CONF_DIR) + "dict/", 18);
  ASSERT_TRUE(generator.Loaded());
  const auto options = OptionSettings();
  std::string long_text;
  for (unsigned n = 0; n < 3000; ++n) {
    const std::string text = generator.Text(1 + n % 48);
    if (!SameWords(text, n % 3 == 0 ? nullptr : &options[n % options.size()])) return;
    if (long_text.size() < 200000) long_text += text;
  }
  EXPECT_TRUE(SameWords(long_text, nullptr));
}

// Runs of Chinese characters far longer than a chunk reads: the engine
// reads a run ahead in blocks and keeps what it read in a ring, so lengths
// on either side of both, each run ended every way a run ends.
TEST(FastDifferentialTest, LongChineseRunsGiveFrisosWords) {
  fast_test::hostile_text_t generator(std::string(KAVRI_CONF_DIR) + "dict/", 25);
  ASSERT_TRUE(generator.Loaded());
  for (unsigned chars :
       {1u, 2u, 3u, 64u, 65u, 66u, 67u, 130u, 255u, 256u, 257u, 258u, 700u, 3000u}) {
    const std::string run = generator.ChineseRun(chars);
    ASSERT_EQ(run.size(), 3 * size_t{chars});
    for (const char *end : {"", "a", "12", "\xE3\x80\x82", "\xE4\xB8", " \xE4\xB8\xAD"}) {
      if (!SameWords(run + end, nullptr)) return;
    }
  }
}

// Each text ending: every byte value last, after each kind of word.
TEST(FastDifferentialTest, EveryLastByteGivesFrisosWords) {
  for (const char *head : {"", "中国", "abc", "12", "Ａ", "中国a", "。"}) {
    for (unsigned byte = 1; byte < 256; ++byte) {
      if (!SameWords(std::string(head) + static_cast<char>(byte), nullptr)) return;
    }
  }
}

}  // namespace
