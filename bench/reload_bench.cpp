// What kavri_cwseg_reload costs, and what it costs the calls around it.
//
//   reload_bench [--reloads N] [--seconds S] [utf8-file]
//
// On the default configuration's variant that selects the fast engine
// (conf/CMakeLists.txt), through libkavri_cwseg.so:
//   - kavri_cwseg_init's time, the median of 5 fresh processes, beside the
//     time of kavri_cwseg_reload to the same configuration, the median of 5;
//   - resident memory (VmRSS) after the first reload and after N more
//     (default 200): an old engine is freed once idle, so the two stay
//     within 10%;
//   - the segmentation rate (kavri_cwseg_seg_utf8_raw over the file's lines,
//     the best of 3 runs of S seconds each, default 3) on 1 and 4 threads, without reloads and
//     while another thread reloads once a second: the rate during reloads
//     over the rate without, and the thread scaling at 4 threads
//     (throughput at 4 / (4 x throughput at 1)), goal at least 0.85 both ways.
// The rates are wall-clock bytes of text per second; all figures come from
// one run, so their ratios see the same machine.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kavri_cwseg.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr double kScalingGoal = 0.85;
constexpr double kMemoryGoal = 1.10;
constexpr int kTimings = 5;
constexpr int kRepetitions = 3;
constexpr size_t kMaxLines = 20000;

double SecondsSince(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long RssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// kavri_cwseg_init's seconds in a fresh child process, or -1.
double InitSecondsInChild(const char *conf_dir) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    kavri_cwseg_handle_t *handle = nullptr;
    const clock_type::time_point start = clock_type::now();
    double seconds = kavri_cwseg_init(conf_dir, nullptr, &handle) == 0 ? SecondsSince(start) : -1;
    if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double seconds = -1;
  if (child < 0 || read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return seconds;
}

double ReloadSeconds(kavri_cwseg_handle_t *handle, const char *conf_dir) {
  const clock_type::time_point start = clock_type::now();
  if (kavri_cwseg_reload(handle, conf_dir) != 0) {
    std::fprintf(stderr, "reload_bench: cannot reload %s\n", conf_dir);
    std::exit(1);
  }
  return SecondsSince(start);
}

// Bytes per second of `threads` threads segmenting `lines` for `seconds`,
// while another thread reloads `conf_dir` once a second when `reloading`.
double Rate(kavri_cwseg_handle_t *handle, const std::vector<std::string> &lines, int threads,
            double seconds, bool reloading, const char *conf_dir, int &reloads) {
  std::atomic<bool> stop{false};
  std::atomic<long long> bytes{0};
  std::vector<std::thread> workers;
  const clock_type::time_point start = clock_type::now();
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      long long mine = 0;
      for (size_t i = static_cast<size_t>(t) * 97 % lines.size(); !stop.load();
           i = (i + 1) % lines.size()) {
        kavri_cwseg_rawword_t *items = nullptr;
        uint64_t count = 0;
        if (kavri_cwseg_seg_utf8_raw(handle, nullptr, lines[i].data(), lines[i].size(), &items,
                                     &count) == 0) {
          kavri_cwseg_recycle_utf8_raw(&items, count);
        }
        mine += static_cast<long long>(lines[i].size());
      }
      bytes += mine;
    });
  }
  reloads = 0;
  while (SecondsSince(start) < seconds) {
    if (reloading) {
      const clock_type::time_point began = clock_type::now();
      ReloadSeconds(handle, conf_dir);
      ++reloads;
      const double left = 1.0 - SecondsSince(began);
      if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  stop = true;
  for (std::thread &worker : workers) worker.join();
  return static_cast<double>(bytes.load()) / SecondsSince(start);
}

}  // namespace

int main(int argc, char **argv) {
  int reloads = 200;
  double seconds = 3;
  std::string corpus = KAVRI_BENCH_CORPUS;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reloads") == 0 && i + 1 < argc) {
      reloads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      corpus = argv[i];
    }
  }
  std::vector<std::string> lines;
  {
    std::ifstream in(corpus, std::ios::binary);
    for (std::string line; lines.size() < kMaxLines && std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
  }
  if (lines.empty()) {
    std::fprintf(stderr, "reload_bench: no lines in %s\n", corpus.c_str());
    return 1;
  }
  const char *conf = KAVRI_CONF_FAST_DIR;

  std::vector<double> inits;
  for (int i = 0; i < kTimings; ++i) inits.push_back(InitSecondsInChild(conf));
  kavri_cwseg_handle_t *handle = nullptr;
  if (kavri_cwseg_init(conf, nullptr, &handle) != 0) {
    std::fprintf(stderr, "reload_bench: cannot load %s\n", conf);
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < kTimings; ++i) times.push_back(ReloadSeconds(handle, conf));
  const double init = Median(inits), reload = Median(times);
  std::printf("configuration %s, %zu lines of %s\n\n", conf, lines.size(), corpus.c_str());
  std::printf("kavri_cwseg_init   %8.3f s (median of %d processes)\n", init, kTimings);
  std::printf("kavri_cwseg_reload %8.3f s (median of %d), %.2f x init\n\n", reload, kTimings,
              reload / init);

  const long first = RssKb();
  const clock_type::time_point start = clock_type::now();
  for (int i = 0; i < reloads; ++i) ReloadSeconds(handle, conf);
  const long last = RssKb();
  const double memory = static_cast<double>(last) / static_cast<double>(first);
  std::printf("VmRSS after %d reloads %ld kB, after %d more %ld kB: %.3f (goal <= %.2f) %s\n",
              kTimings, first, reloads, last, memory, kMemoryGoal, memory <= kMemoryGoal ? "ok" : "MISSED");
  std::printf("  %d reloads in %.1f s\n\n", reloads, SecondsSince(start));

  // Repetitions in turn, each kind's best, so that every kind meets the
  // same loads of a shared machine.
  int done = 0;
  double one = 0, four = 0, one_r = 0, four_r = 0;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    one = std::max(one, Rate(handle, lines, 1, seconds, false, conf, done));
    four = std::max(four, Rate(handle, lines, 4, seconds, false, conf, done));
    one_r = std::max(one_r, Rate(handle, lines, 1, seconds, true, conf, done));
    four_r = std::max(four_r, Rate(handle, lines, 4, seconds, true, conf, done));
  }
  const double scaling = four / (4 * one), scaling_r = four_r / (4 * one_r);
  std::printf("%-34s %10s %10s %10s\n", "segmentation", "1 thread", "4 threads", "scaling");
  std::printf("%-34s %7.2f MB/s %6.2f MB/s %8.3f %s\n", "without reloads", one / 1e6, four / 1e6,
              scaling, scaling >= kScalingGoal ? "ok" : "MISSED");
  std::printf("%-34s %7.2f MB/s %6.2f MB/s %8.3f %s\n", "reload once a second", one_r / 1e6,
              four_r / 1e6, scaling_r, scaling_r >= kScalingGoal ? "ok" : "MISSED");
  std::printf("rate during reloads / without: %.3f (1 thread), %.3f (4 threads); %d reloads "
              "in the last run\n",
              one_r / one, four_r / four, done);
  std::printf("(scaling goal >= %.2f)\n", kScalingGoal);
  kavri_cwseg_destroy(&handle);
  return memory <= kMemoryGoal ? 0 : 1;
}
