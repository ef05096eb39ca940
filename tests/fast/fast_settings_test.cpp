// The settings the fast engine does not cover: Compile returns NULL and
// UncoveredSetting names the setting, so that friso keeps the calls.  Each
// row changes one field of the loaded configuration and puts it back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/fast/kavri_cwseg_fast.h"

namespace {

// Changes single fields of the shared friso configuration and checks that the stated reason and
// the outcome of compiling agree. Init hands out the same instance on each call, so both calls
// under test see a row's change. One loop drives the table: save both structs, apply the change,
// ask for the reason, compile, restore, then compare.
kavri_friso_init_t &Init() {
  static kavri_friso_init_t *init =
      kavri_singleton_t<kavri_friso_init_t>::GetInstance(KAVRI_CONF_DIR);
  // A function that returns a reference has no failure value to give, so a configuration that is
  // not ready ends the whole test program here.
  if (init == nullptr || !init->IsReady()) std::abort();
  return *init;
}

struct row_t {
  const char *name;
  std::function<void(friso_entry &, friso_config_entry &)> change;
  const char *reason;  // NULL: covered
};

TEST(FastSettingsTest, UncoveredSettingsLeaveFrisoInCharge) {
  const row_t rows[] = {
      {"default", [](friso_entry &, friso_config_entry &) {}, nullptr},
      {"detect mode", [](friso_entry &, friso_config_entry &c) { c.mode = __FRISO_DETECT_MODE__; },
       "friso.mode = 3 (detect)"},
      {"simple mode", [](friso_entry &, friso_config_entry &c) { c.mode = __FRISO_SIMPLE_MODE__; },
       nullptr},
      {"mode 0 is complex", [](friso_entry &, friso_config_entry &c) { c.mode = friso_mode_t(0); },
       nullptr},
      {"GBK", [](friso_entry &f, friso_config_entry &) { f.charset = FRISO_GBK; },
       "friso.charset is not 0 (UTF-8)"},
      {"add_syn", [](friso_entry &, friso_config_entry &c) { c.add_syn = 1; },
       "friso.add_syn is not 0"},
      {"max_len 0", [](friso_entry &, friso_config_entry &c) { c.max_len = 0; },
       "friso.max_len is not 1 to 32"},
      {"max_len 33", [](friso_entry &, friso_config_entry &c) { c.max_len = 33; },
       "friso.max_len is not 1 to 32"},
      {"max_len 32", [](friso_entry &, friso_config_entry &c) { c.max_len = 32; }, nullptr},
      {"kpuncs of 12",
       [](friso_entry &, friso_config_entry &c) { std::memcpy(c.kpuncs, "@%.#&+-_/:'$", 12); },
       nullptr},
      {"kpuncs of 13",
       [](friso_entry &, friso_config_entry &c) { std::memcpy(c.kpuncs, "@%.#&+-_/:'$!", 13); },
       "friso.kpuncs has 13 characters or more"},
  };
  for (const row_t &row : rows) {
    SCOPED_TRACE(row.name);
    // These copies cover only what the structs themselves hold: a new row must not change data
    // behind one of their pointers, which would stay changed.
    friso_entry friso_saved = *Init().Friso();
    friso_config_entry config_saved = *Init().Config();
    row.change(*Init().Friso(), *Init().Config());
    // Both answers are taken before the restore and judged after it, so a failed expectation
    // cannot leave a changed setting for the next row.
    const char *reason = kavri_cwseg_algimpl_fast_t::UncoveredSetting(Init());
    const bool compiled = kavri_cwseg_algimpl_fast_t::Compile(Init()) != nullptr;
    *Init().Friso() = friso_saved;
    *Init().Config() = config_saved;
    if (row.reason == nullptr) {
      EXPECT_EQ(reason, nullptr);
      EXPECT_TRUE(compiled);
    } else {
      EXPECT_STREQ(reason, row.reason);
      EXPECT_FALSE(compiled);
    }
  }
}

}  // namespace
