// Reloads racing segmentation: threads cut the test's real text through the
// raw and the frequency calls while one thread reloads, again and again,
// between two configurations whose lexicons share no line (one on the fast
// engine, one on friso).  Each result must be whole the result of one of
// them, as a single thread computed it first: a call never mixes engines.
// Built also under ThreadSanitizer, AddressSanitizer and valgrind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "api_support.h"
#include "kavri_cwseg.h"
#include "reload_configs.h"

namespace {

using namespace kavri_api_test;
using namespace kavri_reload_test;

constexpr size_t kSegmentingThreads = 4;
constexpr int kReloads = 8;
constexpr call_t kCalls[] = {call_t::utf8_raw, call_t::seg_utf8, call_t::ucs2_raw};

struct expected_t {
  std::vector<outcome_t> a, b;  // per text and call
};

std::vector<outcome_t> AllOutcomes(kavri_cwseg_handle_t *handle, const std::vector<text_t> &texts) {
  std::vector<outcome_t> outcomes;
  for (const text_t &text : texts) {
    for (call_t call : kCalls) outcomes.push_back(Segment(call, handle, nullptr, text));
  }
  return outcomes;
}

TEST(ReloadThreads, EveryResultIsOneConfigurationsWhole) {
  const config_root_t root;
  const std::string a = root.Make("a", {{{"kavri.engine", "fast"}}, 0, 20000, {}});
  const std::string b = root.Make("b", {{{"kavri.engine", "friso"}}, 20000, 20000, {}});
  ASSERT_FALSE(HasFatalFailure());
  std::vector<text_t> texts;
  for (std::string &text : RealTexts(RealLines(48), 4)) texts.push_back(TextOf(std::move(text)));

  kavri_cwseg_handle_t *handle = nullptr;
  ASSERT_EQ(kavri_cwseg_init(a.c_str(), nullptr, &handle), 0);
  expected_t expected;
  expected.a = AllOutcomes(handle, texts);
  ASSERT_EQ(kavri_cwseg_reload(handle, b.c_str()), 0);
  expected.b = AllOutcomes(handle, texts);
  ASSERT_EQ(kavri_cwseg_reload(handle, a.c_str()), 0);
  size_t differing = 0;
  for (size_t i = 0; i < expected.a.size(); ++i) differing += !(expected.a[i] == expected.b[i]);
  ASSERT_GT(differing, expected.a.size() / 2) << "the two lexicons cut alike: no test";

  std::atomic<bool> done{false};
  std::atomic<size_t> mixed{0}, seen_a{0}, seen_b{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kSegmentingThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t round = 0; !done.load() || round == 0; ++round) {
        for (size_t i = (t * 7) % texts.size(), n = 0; n < texts.size();
             ++n, i = (i + 1) % texts.size()) {
          for (size_t c = 0; c < std::size(kCalls); ++c) {
            const size_t k = i * std::size(kCalls) + c;
            const outcome_t out = Segment(kCalls[c], handle, nullptr, texts[i]);
            if (out == expected.a[k]) {
              ++seen_a;
            } else if (out == expected.b[k]) {
              ++seen_b;
            } else {
              ++mixed;
            }
          }
        }
      }
    });
  }
  const char *names[] = {"fast", "friso"};
  for (int r = 0; r < kReloads; ++r) {
    EXPECT_EQ(kavri_cwseg_reload(handle, (r % 2 == 0 ? b : a).c_str()), 0);
    const char *name = nullptr;
    EXPECT_EQ(kavri_cwseg_engine_name(handle, &name), 0);
    EXPECT_STREQ(name, names[(r + 1) % 2]);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done = true;
  for (std::thread &thread : threads) thread.join();

  EXPECT_EQ(mixed.load(), 0u);
  EXPECT_GT(seen_a.load(), 0u);
  EXPECT_GT(seen_b.load(), 0u);
  EXPECT_EQ(kavri_cwseg_destroy(&handle), 0);
}

}  // namespace
