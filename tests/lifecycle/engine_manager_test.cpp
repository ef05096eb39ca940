// The engine manager, the holder and the friso algorithm object as the
// lifecycle sees them: readiness, what a release takes with
// it, and the two convenience operations Segment and RawSegment.
// Every scenario that builds a singleton runs in a fresh process (RunInChild).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "lifecycle_support.h"

namespace {

using namespace lifecycle;

// One word as the engine returns it.
using word_t = std::tuple<std::string, unsigned, unsigned, uint32_t>;  // text, length, pos, count

std::vector<word_t> Words(kavri_cwseg_freq_map_ptr map) {
  std::vector<word_t> words;
  if (!map) return words;
  for (const auto &[token, count] : *map) {
    words.emplace_back(token.word, token.length, token.pos, count);
    std::free(token.word);
  }
  return words;
}

std::vector<word_t> Words(kavri_cwseg_token_seq_ptr sequence) {
  std::vector<word_t> words;
  if (!sequence) return words;
  for (const kavri_cwseg_token_t &token : *sequence) {
    words.emplace_back(token.word, token.length, token.pos, 1u);
    std::free(token.word);
  }
  return words;
}

class EngineManager : public ::testing::Test {
 protected:
  temp_dir_t tmp;
  std::string BadDir() const { return tmp.dir(); }  // holds no friso.ini
};

TEST_F(EngineManager, NotReadyFrisoMakesNotReadyManagerThatLeavesItInPlace) {
  const std::string bad = BadDir();
  RunInChild([&bad] {
    ResetLoadCounter();
    kavri_cwseg_algimpl_mgr_t *const mgr = manager_singleton::GetInstance(bad.c_str());
    ASSERT_NE(mgr, nullptr);
    EXPECT_FALSE(mgr->IsReady());
    ASSERT_TRUE(friso_singleton::Exists());
    kavri_friso_init_t *const friso = friso_singleton::GetInstance(nullptr);
    EXPECT_FALSE(friso->IsReady());
    // Built all the same: the friso instance and configuration stay in it.
    EXPECT_NE(friso->Friso(), nullptr);
    EXPECT_NE(friso->Config(), nullptr);

    manager_singleton::Release();
    EXPECT_FALSE(manager_singleton::Exists());
    EXPECT_TRUE(friso_singleton::Exists());
    EXPECT_EQ(friso_singleton::GetInstance(nullptr), friso);

    // A later manager, whatever its directory, gets the same friso singleton
    // back and is not ready either; friso is not asked again.
    kavri_cwseg_algimpl_mgr_t *const again = manager_singleton::GetInstance(ConfDir().c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsReady());
    EXPECT_EQ(friso_singleton::GetInstance(nullptr), friso);
    manager_singleton::Release();
    EXPECT_TRUE(friso_singleton::Exists());
    EXPECT_EQ(LoadCalls(), 1);
  });
}

TEST_F(EngineManager, ReleasingAReadyManagerReleasesTheFrisoSingleton) {
  RunInChild([] {
    ResetLoadCounter();
    kavri_cwseg_algimpl_mgr_t *const mgr = manager_singleton::GetInstance(ConfDir().c_str());
    ASSERT_NE(mgr, nullptr);
    EXPECT_TRUE(mgr->IsReady());
    EXPECT_TRUE(friso_singleton::Exists());
    EXPECT_TRUE(friso_singleton::GetInstance(nullptr)->IsReady());
    // The library never does this; the manager's destructor still must.
    manager_singleton::Release();
    EXPECT_FALSE(manager_singleton::Exists());
    EXPECT_FALSE(friso_singleton::Exists());
    // So a new manager loads afresh.
    ASSERT_NE(manager_singleton::GetInstance(ConfDir().c_str()), nullptr);
    EXPECT_TRUE(manager_singleton::GetInstance(nullptr)->IsReady());
    EXPECT_EQ(LoadCalls(), 2);
  });
}

TEST_F(EngineManager, GetInstanceIgnoresLaterDirectories) {
  const std::string bad = BadDir();
  RunInChild([&bad] {
    ResetLoadCounter();
    kavri_cwseg_algimpl_mgr_t *const first = manager_singleton::GetInstance(ConfDir().c_str());
    EXPECT_EQ(manager_singleton::GetInstance(bad.c_str()), first);
    EXPECT_EQ(manager_singleton::GetInstance(nullptr), first);
    EXPECT_TRUE(first->IsReady());
    EXPECT_EQ(LoadCalls(), 1);
  });
}

TEST_F(EngineManager, ReleaseWithoutInstanceDoesNothing) {
  RunInChild(
      [] {
        ResetLoadCounter();
        EXPECT_FALSE(manager_singleton::Exists());
        manager_singleton::Release();
        manager_singleton::Release();
        friso_singleton::Release();
        EXPECT_FALSE(manager_singleton::Exists());
        EXPECT_FALSE(friso_singleton::Exists());
        EXPECT_EQ(LoadCalls(), 0);
      },
      /*quiet_stderr=*/true);
}

TEST_F(EngineManager, SecondReleaseDoesNothing) {
  const std::string bad = BadDir();
  RunInChild([&bad] {
    ASSERT_NE(manager_singleton::GetInstance(bad.c_str()), nullptr);
    manager_singleton::Release();
    manager_singleton::Release();
    EXPECT_FALSE(manager_singleton::Exists());
    EXPECT_TRUE(friso_singleton::Exists());
  });
}

// No engine needed: the holder never reaches friso when it holds nothing.
TEST(EngineHolder, EmptyHolderForwardsNothing) {
  const kavri_cwseg_algimpl_holder_t holder(nullptr);
  const kavri_cwseg_options_t options{1, 1, 1};
  EXPECT_EQ(holder.Segmenting(nullptr, nullptr, "abc", 3), nullptr);
  EXPECT_EQ(holder.RawSegmenting(nullptr, nullptr, "abc", 3), nullptr);
  EXPECT_EQ(holder.Segmenting(nullptr, &options, "", 0), nullptr);
  EXPECT_EQ(holder.RawSegmenting(nullptr, &options, "", 0), nullptr);
  EXPECT_FALSE(manager_singleton::Exists());
}

// Segment and RawSegment, through the interface, give what Segmenting and
// RawSegmenting give with the same arguments.
TEST_F(EngineManager, SegmentEqualsSegmentingAndRawSegmentEqualsRawSegmenting) {
  RunInChild([] {
    kavri_friso_init_t *const friso = friso_singleton::GetInstance(ConfDir().c_str());
    ASSERT_NE(friso, nullptr);
    ASSERT_TRUE(friso->IsReady());
    const std::unique_ptr<kavri_cwseg_algimpl_interface_t> algorithm(
        new kavri_cwseg_algimpl_friso_t);

    const kavri_cwseg_options_t none{0, 0, 0};
    const kavri_cwseg_options_t digits{1, 0, 0};
    const kavri_cwseg_options_t all{1, 1, 1};
    const kavri_cwseg_options_t *const option_rows[] = {nullptr, &none, &digits, &all};
    const char *const texts[] = {
        "中华人民共和国成立了。我们在北京学习 hello world 2024 年，北京欢迎你。北京",
        "2024 3.14 abc a1b2",  // every word droppable
        "",
    };
    for (const kavri_cwseg_options_t *options : option_rows) {
      for (const char *text : texts) {
        SCOPED_TRACE(std::string("text \"") + text + "\", options " +
                     (options ? std::to_string(options->clr_digit) +
                                    std::to_string(options->clr_alpha) +
                                    std::to_string(options->clr_alnum)
                              : std::string("NULL")));
        const uint64_t len = std::strlen(text);
        const std::vector<word_t> segment = Words(algorithm->Segment(friso, options, text, len));
        const std::vector<word_t> segmenting =
            Words(algorithm->Segmenting(friso, options, text, len));
        EXPECT_EQ(segment, segmenting);

        kavri_cwseg_token_seq_ptr raw = algorithm->RawSegment(friso, options, text, len);
        kavri_cwseg_token_seq_ptr raw_ing = algorithm->RawSegmenting(friso, options, text, len);
        EXPECT_EQ(raw == nullptr, raw_ing == nullptr);
        EXPECT_EQ(Words(std::move(raw)), Words(std::move(raw_ing)));
      }
    }
    // The sample text does give words, so the comparison above compared some.
    const char *const sample = texts[0];
    EXPECT_GT(Words(algorithm->Segment(friso, nullptr, sample, std::strlen(sample))).size(), 3u);
  });
}

}  // namespace
