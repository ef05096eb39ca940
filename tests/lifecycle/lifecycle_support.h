// Shared helpers of the lifecycle tests: a forked child per scenario, a
// counting stand-in for friso_init_from_ifile, temporary directories holding
// a copy of the default friso.ini, and a view of the handle record.
#ifndef KAVRI_TESTS_LIFECYCLE_SUPPORT_H
#define KAVRI_TESTS_LIFECYCLE_SUPPORT_H

#include <functional>
#include <string>

#include "kavri_cwseg.h"
#include "kavri_cwseg_algimpl.h"

namespace lifecycle {

// ---------------------------------------------------------------------------
// Fresh process per scenario
// ---------------------------------------------------------------------------

// What a child left behind.
struct child_outcome_t {
  bool exited = false;  // ended through exit, not a signal
  int code = -1;        // exit status when exited
  int signal = 0;       // the signal that ended it otherwise
  std::string err;      // everything it wrote to standard error
  std::string Describe() const;
};

// Forks; the child runs `body` with its own copy of the (unbuilt) engine and
// exits 0 only when every gtest assertion that the body made passed (2
// otherwise, 3 on an escaping exception).  Failed assertions print in the
// child as usual.  The child's standard error is collected for the parent.
// A child still running after `timeout_s` seconds is ended by SIGALRM.
child_outcome_t RunChild(const std::function<void()> &body, unsigned timeout_s = 120);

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
  int owner_pid_;
};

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
