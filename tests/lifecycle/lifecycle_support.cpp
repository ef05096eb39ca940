#include "lifecycle_support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  static const load_fn real = reinterpret_cast<load_fn>(dlsym(RTLD_NEXT, "friso_init_from_ifile"));
  return real;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int friso_init_from_ifile(friso_t friso,
                                                                            friso_config_t config,
                                                                            fstring path) {
  if (g_load_calls.fetch_add(1, std::memory_order_acq_rel) == 0) {
    std::snprintf(g_first_path, sizeof g_first_path, "%s", path);
  }
  const load_fn real = RealLoad();
  if (real == nullptr) {
    std::fprintf(stdout, "lifecycle: friso's friso_init_from_ifile not found\n");
    std::fflush(stdout);
    _exit(4);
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
extern "C" __attribute__((visibility("default"))) friso_t friso_new() {
  if (g_fail_friso_new.load(std::memory_order_acquire)) return nullptr;
  static const new_fn real = reinterpret_cast<new_fn>(dlsym(RTLD_NEXT, "friso_new"));
  if (real == nullptr) {
    std::fprintf(stdout, "lifecycle: friso's friso_new not found\n");
    std::fflush(stdout);
    _exit(4);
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

std::string child_outcome_t::Describe() const {
  std::ostringstream out;
  if (exited) {
    out << "child exited with status " << code;
  } else {
    out << "child ended by signal " << signal << " (" << strsignal(signal) << ")";
  }
  out << "; its standard error: \"" << err << "\"";
  return out.str();
}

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

std::string ReadAll(int fd) {
  std::string text;
  if (lseek(fd, 0, SEEK_SET) < 0) return text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

}  // namespace

child_outcome_t RunChild(const std::function<void()> &body, unsigned timeout_s) {
  child_outcome_t outcome;
  std::FILE *err_file = std::tmpfile();
  if (err_file == nullptr) {
    ADD_FAILURE() << "tmpfile: " << std::strerror(errno);
    return outcome;
  }
  const int err_fd = fileno(err_file);
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    std::fclose(err_file);
    return outcome;
  }
  if (pid == 0) {
    alarm(timeout_s);
    dup2(err_fd, STDERR_FILENO);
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
    _exit(code);  // no exit handlers: they belong to the parent
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      std::fclose(err_file);
      return outcome;
    }
  }
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) {
    outcome.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  outcome.err = ReadAll(err_fd);
  std::fclose(err_file);
  return outcome;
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

temp_dir_t::temp_dir_t() : owner_pid_(getpid()) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kavri_lifecycle_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = pattern;
}

temp_dir_t::~temp_dir_t() {
  if (path_.empty() || getpid() != owner_pid_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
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
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << "mkdir " << path << ": " << std::strerror(errno);
}

bool FileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace lifecycle
