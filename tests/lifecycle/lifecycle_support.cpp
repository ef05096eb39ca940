// The portable part of the lifecycle helpers; the process start and the
// lookup of friso's own functions are in lifecycle_process_<platform>.cpp.
#include "lifecycle_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

// The stand-ins replace friso's functions for the library's static copy
// linked into the test: on ELF by interposition, which needs them in the
// dynamic symbol table; on Windows by the linker, which takes a definition
// in an object before the import library's.
#if defined(_WIN32)
#define LIFECYCLE_STAND_IN extern "C"
#else
#define LIFECYCLE_STAND_IN extern "C" __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// The stand-in for friso's loader
// ---------------------------------------------------------------------------

namespace {

std::atomic<int> g_load_calls{0};
std::atomic<int> g_forced_result{INT_MIN};  // INT_MIN: friso's own result
// Written only by the call that counted 0, read after the callers are joined.
char g_first_path[4096];

using load_fn = int (*)(friso_t, friso_config_t, fstring);

load_fn RealLoad() {
  static const load_fn real =
      reinterpret_cast<load_fn>(lifecycle::RealFrisoFunction("friso_init_from_ifile"));
  return real;
}

}  // namespace

LIFECYCLE_STAND_IN int friso_init_from_ifile(friso_t friso, friso_config_t config, fstring path) {
  if (g_load_calls.fetch_add(1, std::memory_order_acq_rel) == 0) {
    std::snprintf(g_first_path, sizeof g_first_path, "%s", path);
  }
  const load_fn real = RealLoad();
  if (real == nullptr) {
    std::fprintf(stdout, "lifecycle: friso's friso_init_from_ifile not found\n");
    std::fflush(stdout);
    lifecycle::EndChild(4);
  }
  const int result = real(friso, config, path);
  const int forced = g_forced_result.load(std::memory_order_acquire);
  return forced == INT_MIN ? result : forced;
}

namespace {
std::atomic<bool> g_fail_friso_new{false};
using new_fn = friso_t (*)();
}  // namespace

// friso_new, forwarded, or NULL as friso gives when it cannot allocate.
LIFECYCLE_STAND_IN friso_t friso_new() {
  if (g_fail_friso_new.load(std::memory_order_acquire)) return nullptr;
  static const new_fn real = reinterpret_cast<new_fn>(lifecycle::RealFrisoFunction("friso_new"));
  if (real == nullptr) {
    std::fprintf(stdout, "lifecycle: friso's friso_new not found\n");
    std::fflush(stdout);
    lifecycle::EndChild(4);
  }
  return real();
}

namespace lifecycle {

void FailFrisoNew(bool fail) { g_fail_friso_new.store(fail, std::memory_order_release); }

void ResetLoadCounter() {
  g_first_path[0] = '\0';
  g_load_calls.store(0, std::memory_order_release);
}
int LoadCalls() { return g_load_calls.load(std::memory_order_acquire); }
std::string FirstLoadPath() { return LoadCalls() == 0 ? std::string() : g_first_path; }
void ForceLoadResult(int value) { g_forced_result.store(value, std::memory_order_release); }
void ClearForcedLoadResult() { g_forced_result.store(INT_MIN, std::memory_order_release); }

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

namespace {

// The number of failed assertions recorded so far in the running test.
int FailedParts() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return 0;
  const ::testing::TestResult *result = info->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) {
    if (result->GetTestPartResult(i).failed()) ++failed;
  }
  return failed;
}

}  // namespace

int RunBodyInChild(const std::function<void()> &body) {
  const int failed_before = FailedParts();
  int code = 0;
  try {
    body();
  } catch (const std::exception &e) {
    std::fprintf(stdout, "child: uncaught exception: %s\n", e.what());
    code = 3;
  } catch (...) {
    std::fprintf(stdout, "child: uncaught exception\n");
    code = 3;
  }
  if (code == 0 && FailedParts() != failed_before) {
    std::fprintf(stdout, "child: %d assertion(s) failed\n", FailedParts() - failed_before);
    code = 2;
  }
  std::fflush(nullptr);
  return code;
}

namespace {
// The temporary directories that this process made and has not removed yet;
// a child that ends without unwinding removes its own (a forked child finds
// its parent's here too, and leaves them alone).
std::mutex g_temp_dirs_mutex;
std::vector<std::pair<std::string, unsigned long>> g_temp_dirs;

void RemoveOwnTempDirs() {
  std::lock_guard<std::mutex> lock(g_temp_dirs_mutex);
  for (const auto &[path, owner] : g_temp_dirs) {
    std::error_code ignored;
    if (owner == ProcessId()) std::filesystem::remove_all(path, ignored);
  }
}
}  // namespace

void EndChild(int code) {
  RemoveOwnTempDirs();
  std::fflush(nullptr);
  std::_Exit(code);  // no exit handlers: they belong to the parent
}

bool SanitizerReported(const std::string &err) {
  for (const char *marker : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer",
                             "MemorySanitizer", "runtime error:"}) {
    if (err.find(marker) != std::string::npos) return true;
  }
  return false;
}

void RunInChild(const std::function<void()> &body, bool quiet_stderr) {
  const child_outcome_t outcome = RunChild(body);
  EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.Describe();
  // The child ends with _exit, so a sanitizer's exit status never shows:
  // its report on standard error is what counts.
  EXPECT_FALSE(SanitizerReported(outcome.err)) << outcome.err;
  if (quiet_stderr) {
    EXPECT_EQ(outcome.err, "") << "this path must write nothing to standard error";
  }
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

std::string ConfDir() { return KAVRI_CONF_DIR; }
std::string ConfFile() { return ConfDir() + "friso.ini"; }

temp_dir_t::temp_dir_t() : owner_pid_(ProcessId()) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    ADD_FAILURE() << "no temporary directory: " << ec.message();
    return;
  }
  std::random_device seed;
  std::mt19937_64 pick((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ ProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = base / ("kavri_lifecycle_" + std::to_string(pick() % 1000000000));
    if (fs::create_directory(dir, ec)) {
      path_ = dir.generic_string();
      std::lock_guard<std::mutex> lock(g_temp_dirs_mutex);
      g_temp_dirs.emplace_back(path_, owner_pid_);
      return;
    }
  }
  ADD_FAILURE() << "cannot make a directory under " << base.string() << ": " << ec.message();
}

temp_dir_t::~temp_dir_t() {
  if (path_.empty() || ProcessId() != owner_pid_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  std::lock_guard<std::mutex> lock(g_temp_dirs_mutex);
  for (auto it = g_temp_dirs.begin(); it != g_temp_dirs.end(); ++it) {
    if (it->first == path_) {
      g_temp_dirs.erase(it);
      break;
    }
  }
}

void CopyFile(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << from;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out) << "cannot write " << to;
  out << in.rdbuf();
  out.close();
  ASSERT_TRUE(out) << "cannot write " << to;
}

void CopyConfFile(const std::string &to, const std::string &lex_dir) {
  std::ifstream in(ConfFile());
  ASSERT_TRUE(in) << "cannot read " << ConfFile();
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out) << "cannot write " << to;
  for (std::string line; std::getline(in, line);) {
    out << (line.rfind("friso.lex_dir", 0) == 0 ? "friso.lex_dir = " + lex_dir : line) << '\n';
  }
  out.close();
  ASSERT_TRUE(out) << "cannot write " << to;
}

void WriteFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  ASSERT_TRUE(out) << "cannot write " << path;
}

std::string WithCrlf(const std::string &text) {
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? "\r\n" : std::string(1, c);
  return crlf;
}

void MakeDir(const std::string &path) {
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::create_directory(path, ec)) << "mkdir " << path << ": "
                                                           << ec.message();
}

bool FileExists(const std::string &path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void ChangeDir(const std::string &dir) {
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  ASSERT_FALSE(ec) << "chdir " << dir << ": " << ec.message();
}

}  // namespace lifecycle
