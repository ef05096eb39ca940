// The engine manager: it reads which engine friso.ini asks for, builds that
// engine on the friso singleton, and on a reload builds the next one on a
// friso set-up of its own, swaps it in and retires the old one.
#include "engine/kavri_cwseg_manager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/fast/kavri_cwseg_fast.h"
#include "engine/kavri_heap_trim.h"
#include "kavri_cwseg_oom.h"

using kavri::kUnitAlgimpl;
using kavri::ReportOutOfMemory;

// ---------------------------------------------------------------------------
// kavri_cwseg_algimpl_mgr_t
// ---------------------------------------------------------------------------

namespace {
constexpr char kMgrFunction[] = "kavri_cwseg_algimpl_mgr_t::kavri_cwseg_algimpl_mgr_t";
constexpr int kMgrLines[3] = {36, 39, 41};  // algorithm, holder, engine record
constexpr char kReloadFunction[] = "kavri_cwseg_algimpl_mgr_t::Reload";
constexpr int kReloadSetUpLine = 52;
constexpr int kReloadLines[3] = {56, 58, 54};
constexpr char kKeepNameFunction[] = "kavri_cwseg_algimpl_mgr_t::KeepName";
constexpr int kKeepNameLine = 64;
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
  using friso_singleton = kavri_singleton_t<kavri_friso_init_t>;
  // A friso singleton that did not load stays in place, held by nobody, so
  // that no later manager loads again: neither friso's tables nor a compiled
  // lexicon, which would otherwise let a later init succeed.
  const kavri_friso_init_t *before =
      friso_singleton::Exists() ? friso_singleton::GetInstance(ini_dir) : nullptr;
  if (before == nullptr || before->IsReady()) {
    if (engine_ptr mapped = Mapped(ini_dir, kMgrFunction, kMgrLines)) {
      engine_name.store(mapped->name, std::memory_order_release);
      current.store(mapped.release(), std::memory_order_seq_cst);
      return;
    }
  }
  kavri_friso_init_t *shared = friso_singleton::GetInstance(ini_dir);
  if (shared == nullptr) ReportOutOfMemory(kUnitAlgimpl, kMgrFunction, 29);
  if (shared->IsReady()) {
    friso_init = shared;
  } else {
    ready = false;
  }
  engine_ptr engine = Build(friso_init, ini_dir, kMgrFunction, kMgrLines);
  engine_name.store(engine->name, std::memory_order_release);
  current.store(engine.release(), std::memory_order_seq_cst);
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
  // No call runs any more: a manager that served calls is never destroyed.
  delete static_cast<const kavri_cwseg_loaded_engine_t *>(current.load());
  if (friso_init != nullptr) {
    kavri_singleton_t<kavri_friso_init_t>::Release();
    friso_init = nullptr;
  }
}

kavri_cwseg_algimpl_mgr_t::engine_ptr kavri_cwseg_algimpl_mgr_t::Mapped(
    const char *ini_dir, const char *function, const int (&lines)[3]) {
  if (!AsksForFastEngine(ini_dir)) return nullptr;
  const char *refused = nullptr;
  std::unique_ptr<kavri_cwseg_algimpl_interface_t> algorithm =
      kavri_cwseg_algimpl_fast_t::Map(ini_dir, refused);
  if (!algorithm) return nullptr;
  engine_ptr engine(new (std::nothrow) kavri_cwseg_loaded_engine_t);
  if (!engine) ReportOutOfMemory(kUnitAlgimpl, function, lines[2]);
  engine->impl.reset(new (std::nothrow) kavri_cwseg_algimpl_holder_t(std::move(algorithm)));
  if (!engine->impl) ReportOutOfMemory(kUnitAlgimpl, function, lines[1]);
  engine->name = KeepName("fast");
  return engine;
}

kavri_cwseg_algimpl_mgr_t::engine_ptr kavri_cwseg_algimpl_mgr_t::Build(
    const kavri_friso_init_t *set_up, const char *ini_dir, const char *function,
    const int (&lines)[3]) {
  engine_ptr engine(new (std::nothrow) kavri_cwseg_loaded_engine_t);
  if (!engine) ReportOutOfMemory(kUnitAlgimpl, function, lines[2]);
  engine->friso_init = set_up;

  // The fast engine when friso.ini asks for it and covers its settings; it
  // is compiled here, once, and only read afterwards.
  char name[96] = "friso";
  std::unique_ptr<kavri_cwseg_algimpl_interface_t> algorithm;
  if (set_up != nullptr && AsksForFastEngine(ini_dir)) {
    if (const char *setting = kavri_cwseg_algimpl_fast_t::UncoveredSetting(*set_up)) {
      std::snprintf(name, sizeof name, "friso (kavri.engine = fast, but %s)", setting);
    } else {
      algorithm = kavri_cwseg_algimpl_fast_t::Compile(*set_up);
      std::snprintf(name, sizeof name, "fast");
    }
  }
  if (!algorithm) algorithm.reset(new (std::nothrow) kavri_cwseg_algimpl_friso_t);
  if (!algorithm) ReportOutOfMemory(kUnitAlgimpl, function, lines[0]);
  engine->impl.reset(new (std::nothrow) kavri_cwseg_algimpl_holder_t(std::move(algorithm)));
  if (!engine->impl) ReportOutOfMemory(kUnitAlgimpl, function, lines[1]);
  engine->name = KeepName(name);
  return engine;
}

const char *kavri_cwseg_algimpl_mgr_t::KeepName(const char *name) {
  for (const std::string &kept : names) {
    if (kept == name) return kept.c_str();
  }
  try {
    names.emplace_front(name);
  } catch (const std::bad_alloc &) {
    ReportOutOfMemory(kUnitAlgimpl, kKeepNameFunction, kKeepNameLine);
  }
  return names.front().c_str();
}

bool kavri_cwseg_algimpl_mgr_t::Reload(const char *ini_dir) {
  kavri_mutex_guard_t guard(reload_lock);
  if (!guard.Locked()) return false;

  engine_ptr engine = Mapped(ini_dir, kReloadFunction, kReloadLines);
  if (!engine) {
    // The new set-up belongs to the new engine, never to the singleton.
    std::unique_ptr<kavri_friso_init_t> set_up(new (std::nothrow) kavri_friso_init_t(ini_dir));
    if (!set_up) ReportOutOfMemory(kUnitAlgimpl, kReloadFunction, kReloadSetUpLine);
    if (!set_up->IsReady()) return false;
    engine = Build(set_up.get(), ini_dir, kReloadFunction, kReloadLines);
    engine->owned = std::move(set_up);
  }

  const char *const name = engine->name;
  const void *const old = current.exchange(engine.release(), std::memory_order_seq_cst);
  engine_name.store(name, std::memory_order_release);
  kavri_engine_pins_t::WaitUntilUnpinned(old);
  const auto *retired = static_cast<const kavri_cwseg_loaded_engine_t *>(old);
  // The first engine segments with the friso singleton, which goes with it.
  const bool first = !retired->owned;
  delete retired;
  if (first && friso_init != nullptr) {
    kavri_singleton_t<kavri_friso_init_t>::Release();
    friso_init = nullptr;
  }
  kavri_heap_trim();
  return true;
}
