// Shared helpers of the lifecycle tests: a fresh process per scenario, a
// counting stand-in for friso_init_from_ifile, temporary directories holding
// a copy of the default friso.ini, and a view of the handle record.
//
// What differs by platform lives in lifecycle_process_posix.cpp (a forked
// child, dlsym) and lifecycle_process_win32.cpp (the test program started
// again for one scenario, GetProcAddress).
#ifndef KAVRI_TESTS_LIFECYCLE_SUPPORT_H
#define KAVRI_TESTS_LIFECYCLE_SUPPORT_H

#include <functional>
#include <string>

#include "engine/kavri_cwseg_manager.h"
#include "kavri_cwseg.h"

namespace lifecycle {

// ---------------------------------------------------------------------------
// Fresh process per scenario
// ---------------------------------------------------------------------------

// What a child left behind.
struct child_outcome_t {
  bool exited = false;  // ended through exit, not a signal
  int code = -1;        // exit status when exited
  int signal = 0;       // the signal that ended it otherwise (POSIX only)
  std::string err;      // everything it wrote to standard error
  std::string Describe() const;
};

// Runs `body` in a fresh process with its own (unbuilt) engine; that process
// ends with status 0 only when every gtest assertion that the body made
// passed (2 otherwise, 3 on an escaping exception).  Failed assertions print
// in the child as usual.  The child's standard error is collected for the
// parent.  A child still running after `timeout_s` seconds is ended.
//
// POSIX forks, and the child runs `body` where it stands.  Windows has no
// fork: the test program starts itself again for the running test only, and
// in that process the same test runs up to its n-th RunChild, which runs
// `body` and ends the process; the RunChild calls before it do nothing
// there.  So the code of a test between its RunChild calls must only
// prepare files and values, never touch the engine.
child_outcome_t RunChild(const std::function<void()> &body, unsigned timeout_s = 120);

// The child's end: the status that RunChild reports for `body`, computed by
// RunBodyInChild, then the process ends without running exit handlers (they
// belong to the parent).  Used by the platform files.
int RunBodyInChild(const std::function<void()> &body);
[[noreturn]] void EndChild(int code);

// Whether a sanitizer wrote a report into `err`.
bool SanitizerReported(const std::string &err);

// RunChild, then EXPECT that the child passed and no sanitizer reported.  With `quiet_stderr` also
// EXPECT that it wrote nothing to standard error (for paths that never reach
// friso, whose own messages are not ours to check).
void RunInChild(const std::function<void()> &body, bool quiet_stderr = false);

// ---------------------------------------------------------------------------
// friso_init_from_ifile, counted
// ---------------------------------------------------------------------------
// The test executable defines friso_init_from_ifile itself; the library's
// call lands there, is counted and is forwarded to friso's own through
// dlsym(RTLD_NEXT).  The counters are per process (a child starts from the
// parent's values: call ResetLoadCounter first).

void ResetLoadCounter();
int LoadCalls();
// The path passed to the first call since the last reset ("" when none).
std::string FirstLoadPath();
// Makes the stand-in return `value` after forwarding, instead of friso's own
// result; ClearForcedLoadResult goes back to friso's result.
void ForceLoadResult(int value);
void ClearForcedLoadResult();

// friso_new is also the test's own: while FailFrisoNew(true) holds it gives
// NULL, as friso does when it cannot allocate an instance.
void FailFrisoNew(bool fail);

// friso's own function `name` (the stand-ins forward to it), or NULL.
void *RealFrisoFunction(const char *name);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// The default configuration directory, with its trailing separator.
std::string ConfDir();
// A valid friso.ini: the default one (its lexicon directory is absolute, so
// a copy loads from anywhere).
std::string ConfFile();

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes (only in the process that made it).
class temp_dir_t {
 public:
  temp_dir_t();
  ~temp_dir_t();
  temp_dir_t(const temp_dir_t &) = delete;
  temp_dir_t &operator=(const temp_dir_t &) = delete;
  // The directory, without a trailing separator.
  const std::string &path() const { return path_; }
  // The directory with its trailing separator, as kavri_cwseg_init wants it.
  std::string dir() const { return path_ + "/"; }

 private:
  std::string path_;
  unsigned long owner_pid_;
};

// This process's id.
unsigned long ProcessId();
// Whether the platform's fopen opens a path of more than 1,000 characters
// (Windows' ANSI file calls stop at MAX_PATH, 260).
bool OpensLongPaths();
// Makes `dir` the working directory.
void ChangeDir(const std::string &dir);

void CopyFile(const std::string &from, const std::string &to);
// Writes the default friso.ini to `to` with the given lex_dir (by default the
// build tree's lexicon, so that the copy loads wherever it is).
void CopyConfFile(const std::string &to, const std::string &lex_dir = ConfDir() + "dict/");
void WriteFile(const std::string &path, const std::string &content);
std::string WithCrlf(const std::string &text);  // every "\n" as "\r\n"
void MakeDir(const std::string &path);
bool FileExists(const std::string &path);

// ---------------------------------------------------------------------------
// The handle record
// ---------------------------------------------------------------------------

// The handle record holds, in this order, the converter
// context, then the manager.  The tests read it through this mirror.
struct handle_view_t {
  void *conv_ctx;
  kavri_cwseg_algimpl_mgr_t *mgr;
};
inline const handle_view_t *View(const kavri_cwseg_handle_t *handle) {
  return reinterpret_cast<const handle_view_t *>(handle);
}

using manager_singleton = kavri_singleton_t<kavri_cwseg_algimpl_mgr_t>;
using friso_singleton = kavri_singleton_t<kavri_friso_init_t>;

}  // namespace lifecycle

#endif  // KAVRI_TESTS_LIFECYCLE_SUPPORT_H
