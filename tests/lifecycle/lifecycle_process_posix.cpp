// The lifecycle helpers' process start on POSIX: a forked child runs the
// scenario where it stands; friso's own functions come from dlsym.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "lifecycle_support.h"

namespace lifecycle {

// RunChild forks a child that runs the body with standard error sent to a temporary file, while
// the parent waits, decodes the wait status and reads the file back. Both processes share that
// open file, so it is read only after waitpid succeeds. Describe words the result for failure
// messages.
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

std::string ReadAll(int fd) {
  std::string text;
  // The child's writes moved the shared offset; without this rewind, reading would start at the
  // end.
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
    // Set after the fork, so a timeout ends only the child, normally by SIGALRM: exited stays
    // false and code stays -1.
    alarm(timeout_s);
    dup2(err_fd, STDERR_FILENO);
    EndChild(RunBodyInChild(body));
  }
  int status = 0;
  // A signal handled in the parent can interrupt the wait, so EINTR retries.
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

void *RealFrisoFunction(const char *name) { return dlsym(RTLD_NEXT, name); }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool OpensLongPaths() { return true; }

}  // namespace lifecycle
