// The engine manager: it reads which engine friso.ini asks for, and builds
// that engine on the friso singleton.
#include "engine/kavri_cwseg_manager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/fast/kavri_cwseg_fast.h"
#include "kavri_cwseg_oom.h"

using kavri::kUnitAlgimpl;
using kavri::ReportOutOfMemory;

// ---------------------------------------------------------------------------
// kavri_cwseg_algimpl_mgr_t
// ---------------------------------------------------------------------------

namespace {
constexpr char kMgrFunction[] = "kavri_cwseg_algimpl_mgr_t::kavri_cwseg_algimpl_mgr_t";
constexpr char kEngineKey[] = "kavri.engine";

// Whether friso.ini in `ini_dir` says "kavri.engine = fast".  The file is
// read as friso reads it: a line that starts with '#', a blank or a tab is
// no setting, the key runs up to a blank, a tab or '=', the value from the
// first non-blank after '=' up to a blank, a tab, or a CR; the last line of
// the key counts.  No key, "friso", or any other value keeps friso.
bool AsksForFastEngine(const char *ini_dir) {
  char path[kavri_friso_init_t::kPathCapacity] = {};
  const int written = std::snprintf(path, sizeof path, "%sfriso.ini", ini_dir);
  if (written < 0 || static_cast<size_t>(written) >= sizeof path) return false;
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bool fast = false;
  char line[512];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (line[0] == '#' || line[0] == ' ' || line[0] == '\t') continue;
    const size_t key_size = std::strcspn(line, " \t=\r\n");
    if (key_size != sizeof kEngineKey - 1 || std::strncmp(line, kEngineKey, key_size) != 0) {
      continue;
    }
    const char *value = std::strchr(line + key_size, '=');
    if (value == nullptr) continue;
    value += 1 + std::strspn(value + 1, " \t");
    const size_t value_size = std::strcspn(value, " \t\r\n");
    fast = value_size == 4 && std::strncmp(value, "fast", 4) == 0;
  }
  std::fclose(file);
  return fast;
}

}  // namespace

kavri_cwseg_algimpl_mgr_t::kavri_cwseg_algimpl_mgr_t(const char *ini_dir) {
  // The fast engine of a compiled lexicon file made from this friso.ini and
  // lexicon needs neither friso's tables nor their compiling.
  if (AsksForFastEngine(ini_dir)) {
    const char *refused = nullptr;
    if (std::unique_ptr<kavri_cwseg_algimpl_interface_t> mapped =
            kavri_cwseg_algimpl_fast_t::Map(ini_dir, refused)) {
      std::memcpy(engine_name, "fast", 5);
      impl.reset(new (std::nothrow) kavri_cwseg_algimpl_holder_t(std::move(mapped)));
      if (!impl) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 39);
      return;
    }
  }
  kavri_friso_init_t *shared = kavri_singleton_t<kavri_friso_init_t>::GetInstance(ini_dir);
  if (shared == nullptr) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 29);
  // A friso singleton that did not load stays in place, held by nobody, so
  // that no later manager loads again.
  if (shared->IsReady()) {
    friso_init = shared;
  } else {
    ready = false;
  }

  // The fast engine when friso.ini asks for it and covers its settings; it
  // is compiled here, once, and only read afterwards.
  std::unique_ptr<kavri_cwseg_algimpl_interface_t> algorithm;
  if (friso_init != nullptr && AsksForFastEngine(ini_dir)) {
    if (const char *setting = kavri_cwseg_algimpl_fast_t::UncoveredSetting(*friso_init)) {
      char name[sizeof engine_name] = {};
      std::snprintf(name, sizeof name, "friso (kavri.engine = fast, but %s)", setting);
      std::memcpy(engine_name, name, sizeof name);
    } else {
      algorithm = kavri_cwseg_algimpl_fast_t::Compile(*friso_init);
      std::memcpy(engine_name, "fast", 5);
    }
  }
  if (!algorithm) algorithm.reset(new (std::nothrow) kavri_cwseg_algimpl_friso_t);
  if (!algorithm) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 36);
  impl.reset(new (std::nothrow) kavri_cwseg_algimpl_holder_t(std::move(algorithm)));
  if (!impl) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 39);
}

int kavri_cwseg_algimpl_mgr_t::CompileLexicon(const char *ini_dir, const char *file) {
  const kavri_friso_init_t friso(ini_dir);
  if (!friso.IsReady()) return -1;
  if (!AsksForFastEngine(ini_dir) || kavri_cwseg_algimpl_fast_t::UncoveredSetting(friso)) {
    return -2;
  }
  const std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast =
      kavri_cwseg_algimpl_fast_t::Compile(friso);
  return fast->WriteLexiconFile(ini_dir, file) == nullptr ? 0 : -3;
}

kavri_cwseg_algimpl_mgr_t::~kavri_cwseg_algimpl_mgr_t() {
  impl.reset();
  if (friso_init != nullptr) {
    kavri_singleton_t<kavri_friso_init_t>::Release();
    friso_init = nullptr;
  }
}
