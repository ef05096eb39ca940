// Start-up time and resident memory of each engine, each run in a fresh
// process: kavri_cwseg_init on the default configuration's variant that
// selects friso and on the one that selects the fast engine
// (conf/CMakeLists.txt), then one sentence segmented.
//
//   engine_startup [--runs N] [FRISO_CONF_DIR FAST_CONF_DIR]
//
// The runs of the two engines alternate (N each, default 7).  A run reports
// the seconds that kavri_cwseg_init took (wall clock), the process's
// resident memory before it and after the sentence (VmRSS), and its peak
// (VmHWM), all read from /proc/self/status.  The table gives each engine's
// best and median time and median memory, and the fast engine's over the
// friso engine's next to their goals: start-up at most half, peak
// resident memory at most 1.1 times.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kavri_cwseg.h"

extern char **environ;

namespace {

constexpr double kStartupGoal = 0.5;
constexpr double kMemoryGoal = 1.1;

// A field of /proc/self/status in kB, or -1.
long StatusKb(const char *field) {
  std::ifstream in("/proc/self/status");
  const size_t n = std::strlen(field);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::atol(line.c_str() + n + 1);
    }
  }
  return -1;
}

// The child: one init, one sentence, one line of figures on standard output.
int Child(const char *conf_dir) {
  const long rss_before = StatusKb("VmRSS");
  kavri_cwseg_handle_t *handle = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const int rc = kavri_cwseg_init(conf_dir, nullptr, &handle);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (rc != 0) {
    std::fprintf(stderr, "engine_startup: cannot load %sfriso.ini\n", conf_dir);
    return 1;
  }
  const char text[] = "今天上午，市图书馆举办了一场讲座。讲座持续了两个小时。";
  const kavri_cwseg_options_t options{0, 0, 0};
  kavri_cwseg_rawword_t *words = nullptr;
  uint64_t count = 0;
  if (kavri_cwseg_seg_utf8_raw(handle, &options, text, sizeof text - 1, &words, &count) == 0) {
    kavri_cwseg_recycle_utf8_raw(&words, count);
  }
  std::printf("%.6f %ld %ld %ld\n", took.count(), rss_before, StatusKb("VmRSS"), StatusKb("VmHWM"));
  kavri_cwseg_destroy(&handle);
  return 0;
}

struct run_t {
  double seconds = 0;
  long rss_before_kb = 0;
  long rss_kb = 0;
  long hwm_kb = 0;
};

// Runs this program as a child on `conf_dir` and reads its line of figures.
bool RunChild(const char *self, const char *conf_dir, run_t &run) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  char child_flag[] = "--child";
  char *args[] = {const_cast<char *>(self), child_flag, const_cast<char *>(conf_dir), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return false;
  }
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(out.c_str(), "%lf %ld %ld %ld", &run.seconds, &run.rss_before_kb, &run.rss_kb,
                     &run.hwm_kb) == 4;
}

template <class T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct summary_t {
  double best_seconds = 0;
  double median_seconds = 0;
  double median_rss_mb = 0;
  double median_hwm_mb = 0;
  double median_loaded_mb = 0;  // VmRSS after over before: what the engine holds
};

summary_t Summarise(const std::vector<run_t> &runs) {
  std::vector<double> seconds, rss, hwm, loaded;
  for (const run_t &r : runs) {
    seconds.push_back(r.seconds);
    rss.push_back(r.rss_kb / 1024.0);
    hwm.push_back(r.hwm_kb / 1024.0);
    loaded.push_back((r.rss_kb - r.rss_before_kb) / 1024.0);
  }
  return {*std::min_element(seconds.begin(), seconds.end()), Median(seconds), Median(rss),
          Median(hwm), Median(loaded)};
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2]);
  int runs = 7;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  const char *dirs[2] = {KAVRI_CONF_FRISO_DIR, KAVRI_CONF_FAST_DIR};
  if (argc - first == 2) {
    dirs[0] = argv[first];
    dirs[1] = argv[first + 1];
  } else if (argc != first) {
    std::fprintf(stderr, "usage: engine_startup [--runs N] [FRISO_CONF_DIR FAST_CONF_DIR]\n");
    return 2;
  }
  const char *names[2] = {"friso", "fast"};

  std::vector<run_t> results[2];
  for (int i = 0; i < runs; ++i) {
    for (int engine = 0; engine < 2; ++engine) {
      run_t run;
      if (!RunChild("/proc/self/exe", dirs[engine], run)) {
        std::fprintf(stderr, "engine_startup: the run on %s failed\n", dirs[engine]);
        return 1;
      }
      results[engine].push_back(run);
    }
  }

  summary_t s[2] = {Summarise(results[0]), Summarise(results[1])};
  std::printf(
      "kavri_cwseg_init and one sentence, %d fresh processes per engine (MB = 2^20 bytes)\n", runs);
  std::printf("%-6s %12s %14s %16s %16s %15s\n", "engine", "init best s", "init median s",
              "VmRSS median MB", "VmHWM median MB", "loaded MB");
  for (int engine = 0; engine < 2; ++engine) {
    std::printf("%-6s %12.3f %14.3f %16.1f %16.1f %15.1f\n", names[engine], s[engine].best_seconds,
                s[engine].median_seconds, s[engine].median_rss_mb, s[engine].median_hwm_mb,
                s[engine].median_loaded_mb);
  }
  const double startup = s[1].median_seconds / s[0].median_seconds;
  const double memory = s[1].median_hwm_mb / s[0].median_hwm_mb;
  std::printf(
      "fast over friso: start-up %.2f (goal <= %.1f %s), peak resident memory %.2f "
      "(goal <= %.1f %s)\n",
      startup, kStartupGoal, startup <= kStartupGoal ? "met" : "MISSED", memory, kMemoryGoal,
      memory <= kMemoryGoal ? "met" : "MISSED");
  return 0;
}
