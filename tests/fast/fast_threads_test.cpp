// The compiled engine shared by many threads at once without a lock: each
// thread's words are friso's, taken on one thread beforehand.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../engine/engine_test_support.h"
#include "engine/fast/kavri_cwseg_fast.h"
#include "fast_hostile_text.h"

namespace {

using engine_test::Entries;
using engine_test::Own;
using engine_test::Words;

// Checks one compiled engine, used by six threads, against reference words made beforehand. The
// main thread fills the texts and the expected words first, and the workers only read them. The
// atomic counter collects the mismatches and is judged once every thread has joined.
TEST(FastThreadsTest, ManyThreadsShareTheCompiledEngine) {
  const kavri_friso_init_t *init =
      kavri_singleton_t<kavri_friso_init_t>::GetInstance(KAVRI_CONF_DIR);
  ASSERT_TRUE(init != nullptr && init->IsReady());
  const auto fast = kavri_cwseg_algimpl_fast_t::Compile(*init);
  ASSERT_TRUE(fast);
  const kavri_cwseg_algimpl_friso_t friso;

  fast_test::hostile_text_t generator(std::string(KAVRI_CONF_DIR) + "dict/", 7);
  ASSERT_TRUE(generator.Loaded());
  std::vector<std::string> texts;
  std::vector<std::vector<engine_test::word_t>> expected;
  for (unsigned n = 0; n < 200; ++n) {
    texts.push_back(generator.Text(1 + n % 40) + std::string(8, '\0'));
    expected.push_back(
        Words(Own(friso.RawSegmenting(init, nullptr, texts.back().c_str(), 0)).get()));
  }

  std::atomic<unsigned> differences{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 6; ++t) {
    // t is copied because the loop changes it while threads run; the other locals are shared by
    // reference and outlive the threads through the join below.
    threads.emplace_back([&, t] {
      for (unsigned round = 0; round < 3; ++round) {
        // Starts at text 0, 1 or 2 (thread 4 at 4 % 3 = 1), so that the threads do not all begin
        // on the same text.
        for (size_t i = t % 3; i < texts.size(); ++i) {
          const auto raw = Own(fast->RawSegmenting(init, nullptr, texts[i].c_str(), 0));
          if (Words(raw.get()) != expected[i]) ++differences;
          const auto map = Own(fast->Segmenting(init, nullptr, texts[i].c_str(), 0));
          if (map->empty() != expected[i].empty()) ++differences;
        }
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(differences.load(), 0u);
}

}  // namespace
