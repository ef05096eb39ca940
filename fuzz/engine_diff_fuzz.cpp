// libFuzzer target: the fast algorithm against the friso algorithm, side by
// side in one process on the same friso instance.  Any difference in the
// words, their lengths, pos, order or counts, or in whether a result came
// back at all, aborts with both records printed.
//
// Input: byte 0 chooses the options:
//   bits 0-2  clr_digit, clr_alpha, clr_alnum on or off
//   bits 3-4  the value an "on" flag holds: 1, 2, 0x80000000, 0xFFFFFFFF
//   bit 5     a NULL options pointer instead
// Byte 1 chooses the road:
//   bits 0-1  the call: RawSegmenting, RawSegment, Segmenting, Segment
//   bits 2-3  how the text becomes the engine text: as it is (0 and 3), as
//             the UTF-8 calls make it (1: normalised), as the UCS-2 calls
//             make it (2: the bytes as 16-bit units, lone surrogates
//             replaced, normalised, converted by a replacing context)
//   bits 4-6  the configuration: 0 the build's default, the friso singleton
//             as the library loads it; 1-5 a variant with other settings
//             (simple mode, stop words, the Latin settings, short lengths,
//             the longest lengths), each loaded on first use; 6 and 7 as 0
// The other bytes are the text.  Whatever the preparation, the engine gets
// what the library would give it: the text up to its first NUL, terminated,
// and after UTF-8 text the NUL padding.  A configuration that the fast
// algorithm leaves to friso has nothing to compare and is skipped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine_diff.h"

using namespace kavri_engine_diff;

namespace {

constexpr uint32_t kOnValues[] = {1u, 2u, 0x80000000u, 0xFFFFFFFFu};
constexpr preparation_t kPreparationOf[] = {preparation_t::as_is, preparation_t::utf8,
                                            preparation_t::ucs2, preparation_t::as_is};
// Variant folders under KAVRI_CONF_VARIANTS_DIR; entry 0 is the default
// configuration, loaded through the singleton.
const char *const kConfigurations[] = {nullptr,       "friso-simple",  "friso-stopwords",
                                       "friso-latin", "friso-lengths", "friso-long"};
constexpr size_t kConfigurationCount = sizeof kConfigurations / sizeof kConfigurations[0];

struct loaded_t {
  bool tried = false;
  const kavri_friso_init_t *friso_init = nullptr;
  std::unique_ptr<kavri_friso_init_t> owned;  // the variants' instances
  std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast;
};

loaded_t g_loaded[kConfigurationCount];
const kavri_cwseg_algimpl_friso_t g_friso;
void *g_replacing = nullptr;

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "engine_diff_fuzz: %s\n", what.c_str());
  std::abort();
}

// The configuration's friso instance and fast algorithm; the fast algorithm
// is NULL when it leaves the configuration to friso.
const loaded_t &Load(size_t i) {
  loaded_t &slot = g_loaded[i];
  if (slot.tried) return slot;
  slot.tried = true;
  if (i == 0) {
    slot.friso_init = kavri_singleton_t<kavri_friso_init_t>::GetInstance(KAVRI_CONF_DIR);
  } else {
    const std::string dir = std::string(KAVRI_CONF_VARIANTS_DIR) + "/" + kConfigurations[i] + "/";
    slot.owned.reset(new kavri_friso_init_t(dir.c_str()));
    slot.friso_init = slot.owned.get();
  }
  if (slot.friso_init == nullptr || !slot.friso_init->IsReady()) {
    Die(std::string("cannot load configuration ") + (i == 0 ? KAVRI_CONF_DIR : kConfigurations[i]));
  }
  slot.fast = kavri_cwseg_algimpl_fast_t::Compile(*slot.friso_init);
  // The build's own configuration is always the fast engine's.
  if (i == 0 && !slot.fast) Die("the fast algorithm does not compile the default configuration");
  return slot;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  if (kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &g_replacing) != 0) {
    Die("cannot create a replacing converter context");
  }
  Load(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  const uint32_t on = kOnValues[(choice >> 3) & 3];
  kavri_cwseg_options_t options{};
  options.clr_digit = (choice & 1) ? on : 0;
  options.clr_alpha = (choice & 2) ? on : 0;
  options.clr_alnum = (choice & 4) ? on : 0;
  const kavri_cwseg_options_t *chosen = (choice & 0x20) ? nullptr : &options;

  const uint8_t road = data[1];
  const call_t call = kCalls[road & 3];
  const preparation_t preparation = kPreparationOf[(road >> 2) & 3];
  size_t configuration = (road >> 4) & 7;
  if (configuration >= kConfigurationCount) configuration = 0;
  const loaded_t &loaded = Load(configuration);
  if (!loaded.fast) return 0;

  const engines_t engines{loaded.friso_init, &g_friso, loaded.fast.get(), g_replacing};
  const std::string difference = Compare(engines, preparation, call, chosen,
                                         reinterpret_cast<const char *>(data + 2), size - 2);
  if (!difference.empty()) {
    Die(std::string(NameOf(call)) + ", " + NameOf(preparation) + ", " + NameOf(chosen) +
        ", configuration " + (configuration == 0 ? "default" : kConfigurations[configuration]) +
        ": " + difference);
  }
  return 0;
}
