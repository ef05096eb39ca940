// Cost of the segmenter over friso alone, and the fast engine beside it, on
// one text split into lines.
//
//   cwseg_bench [benchmark flags] [utf8-file]
//
// Every benchmark does one pass over all lines per iteration, so all of them
// do the same work:
//   bare_friso            friso alone: new task, set text, next_token loop,
//                         free task (the baseline);
//   engine/ENGINE/...     the algorithm's RawSegmenting and Segmenting, with
//                         the caller's release of the words; ENGINE is friso
//                         (the friso algorithm object) or fast (the fast
//                         algorithm compiled from the same friso instance);
//   api/ENGINE/...        every exported segmentation call through
//                         libkavri_cwseg.so, with its release call, on a
//                         configuration that selects ENGINE (the default one
//                         with kavri.engine set, conf/CMakeLists.txt); a
//                         process holds one engine per library, so the fast
//                         one is a copy of the library loaded from another
//                         path; UCS-2 calls get the lines converted to UTF-16
//                         beforehand;
//   spans/ENGINE/...      every span call beside the raw call of the same
//                         encodings, paired line by line as below: its
//                         counter vs_raw is its time over the raw call's;
//   mt/...                the bare loop and the two UTF-8 calls of each
//                         engine on 1, 2, 4, 6, 8, ... threads, each thread doing
//                         whole passes.
// Bytes count the lines' UTF-8 bytes, items the words that come back.
//
// On a shared machine two benchmarks run a minute apart see different loads,
// so engine/ and api/ also run the bare loop on every line beside their own
// call, alternating which goes first, and time each with the thread's CPU
// clock.  Their time is that of their own call alone; their counter vs_bare
// is their time over the bare loop's on the same lines in the same seconds.
// The fast engine's rows are not paired: line by line beside friso, each
// evicts the other's tables from the caches, which halves the fast engine's
// speed.  They run whole passes, as bare_friso does, and their speed-up is
// their best rate over bare_friso's best in the same run (the repetitions of
// all benchmarks interleaved at random, so that both meet the same loads).
// After the run a table gives vs_bare (the median over repetitions) and the
// fast engine's speed-up; then the thread scaling; each next to its goal.
//
// The bare loop gets each line exactly as it stands.  The exported calls
// first normalise it (drop line breaks and blanks that separate nothing);
// lines hold no line breaks, so only such blanks differ, and the start-up
// check below counts the lines where that changes friso's words.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/fast/kavri_cwseg_fast.h"
#include "engine/friso/kavri_cwseg_friso.h"
#include "kavri_cscvt.h"
#include "kavri_cwseg.h"

namespace {

// ---------------------------------------------------------------------------
// The text
// ---------------------------------------------------------------------------

struct corpus_t {
  std::vector<std::string> lines;           // UTF-8, no line breaks, none empty
  std::vector<std::vector<uint16_t>> ucs2;  // the same lines in UTF-16
  int64_t bytes = 0;                        // UTF-8 bytes of one pass
};

bool LoadCorpus(const std::string &path, corpus_t &corpus) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;  // the exported calls refuse an empty text
    corpus.bytes += static_cast<int64_t>(line.size());
    corpus.lines.push_back(std::move(line));
  }
  for (const std::string &line : corpus.lines) {
    uint16_t *units = nullptr;
    uint64_t count = 0;
    if (kavri_cscvt_utf8_to_unicode(nullptr, line.data(), line.size(), &units, &count) != 0) {
      std::fprintf(stderr, "%s: a line is not well-formed UTF-8\n", path.c_str());
      return false;
    }
    corpus.ucs2.emplace_back(units, units + count);
    kavri_cscvt_dest_recycle(&units);
  }
  return !corpus.lines.empty();
}

const corpus_t *g_corpus = nullptr;

// ---------------------------------------------------------------------------
// friso alone and the two algorithms, from the static copy of the library
// ---------------------------------------------------------------------------

const kavri_friso_init_t *g_friso = nullptr;
const kavri_cwseg_algimpl_friso_t g_friso_algorithm;
const kavri_cwseg_algimpl_interface_t *g_algorithms[2] = {&g_friso_algorithm, nullptr};
const kavri_cwseg_options_t kAllOff{0, 0, 0};

// The engines side by side: their index in g_algorithms and g_api.
enum engine_t : int { kFriso = 0, kFast = 1 };

// Each benchmark's work on line i of the corpus; returns the words it made.
using work_t = int64_t (*)(size_t line);

int64_t BareFriso(size_t i) {
  friso_t friso = g_friso->Friso();
  friso_config_t config = g_friso->Config();
  friso_task_t task = friso_new_task();
  friso_set_text(task, const_cast<char *>(g_corpus->lines[i].c_str()));
  int64_t words = 0;
  while (config->next_token(friso, config, task) != nullptr) {
    benchmark::DoNotOptimize(task->token->length);
    ++words;
  }
  friso_free_task(task);
  return words;
}

template <int Engine>
int64_t EngineRaw(size_t i) {
  const std::string &line = g_corpus->lines[i];
  kavri_cwseg_token_seq_ptr sequence =
      g_algorithms[Engine]->RawSegmenting(g_friso, &kAllOff, line.c_str(), line.size());
  if (!sequence) return 0;
  for (const kavri_cwseg_token_t &token : *sequence) std::free(token.word);
  return static_cast<int64_t>(sequence->size());
}

template <int Engine>
int64_t EngineFrequencies(size_t i) {
  const std::string &line = g_corpus->lines[i];
  kavri_cwseg_freq_map_ptr map =
      g_algorithms[Engine]->Segmenting(g_friso, &kAllOff, line.c_str(), line.size());
  int64_t words = 0;
  for (const auto &[token, count] : *map) {
    std::free(token.word);
    words += count;
  }
  return words;
}

// ---------------------------------------------------------------------------
// The exported calls, as a host reaches them: libkavri_cwseg.so loaded at
// run time, once for each engine, each copy with an engine of its own.
// ---------------------------------------------------------------------------

struct api_t {
  decltype(&kavri_cwseg_init) init;
  decltype(&kavri_cwseg_destroy) destroy;
  decltype(&kavri_cwseg_seg_ucs2_raw) seg_ucs2_raw;
  decltype(&kavri_cwseg_seg_ucs2_to_utf8_raw) seg_ucs2_to_utf8_raw;
  decltype(&kavri_cwseg_seg_utf8_raw) seg_utf8_raw;
  decltype(&kavri_cwseg_seg_utf8_2_ucs2_raw) seg_utf8_2_ucs2_raw;
  decltype(&kavri_cwseg_recycle_raw) recycle_raw;
  decltype(&kavri_cwseg_recycle_utf8_raw) recycle_utf8_raw;
  decltype(&kavri_cwseg_seg_ucs2_spans) seg_ucs2_spans;
  decltype(&kavri_cwseg_seg_ucs2_to_utf8_spans) seg_ucs2_to_utf8_spans;
  decltype(&kavri_cwseg_seg_utf8_spans) seg_utf8_spans;
  decltype(&kavri_cwseg_seg_utf8_2_ucs2_spans) seg_utf8_2_ucs2_spans;
  decltype(&kavri_cwseg_recycle_spans) recycle_spans;
  decltype(&kavri_cwseg_recycle_utf8_spans) recycle_utf8_spans;
  decltype(&kavri_cwseg_seg) seg;
  decltype(&kavri_cwseg_seg_ucs2) seg_ucs2;
  decltype(&kavri_cwseg_seg_ucs2_to_utf8) seg_ucs2_to_utf8;
  decltype(&kavri_cwseg_seg_utf8) seg_utf8;
  decltype(&kavri_cwseg_seg_utf8_2_ucs2) seg_utf8_2_ucs2;
  decltype(&kavri_cwseg_recycle) recycle;
  decltype(&kavri_cwseg_recycle_utf8) recycle_utf8;
};

api_t g_api[2]{};
kavri_cwseg_handle_t *g_handle[2] = {nullptr, nullptr};

template <class F>
bool Bind(void *library, const char *path, const char *name, F &function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr) std::fprintf(stderr, "%s: %s is not exported\n", path, name);
  return function != nullptr;
}

// Loads the library at `path` (kept until exit) into g_api[engine] and opens
// a handle on `conf_dir`.
bool LoadApi(int engine, const char *path, const char *conf_dir) {
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return false;
  }
  api_t &a = g_api[engine];
  const bool bound =
      Bind(library, path, "kavri_cwseg_init", a.init) &&
      Bind(library, path, "kavri_cwseg_destroy", a.destroy) &&
      Bind(library, path, "kavri_cwseg_seg_ucs2_raw", a.seg_ucs2_raw) &&
      Bind(library, path, "kavri_cwseg_seg_ucs2_to_utf8_raw", a.seg_ucs2_to_utf8_raw) &&
      Bind(library, path, "kavri_cwseg_seg_utf8_raw", a.seg_utf8_raw) &&
      Bind(library, path, "kavri_cwseg_seg_utf8_2_ucs2_raw", a.seg_utf8_2_ucs2_raw) &&
      Bind(library, path, "kavri_cwseg_recycle_raw", a.recycle_raw) &&
      Bind(library, path, "kavri_cwseg_recycle_utf8_raw", a.recycle_utf8_raw) &&
      Bind(library, path, "kavri_cwseg_seg_ucs2_spans", a.seg_ucs2_spans) &&
      Bind(library, path, "kavri_cwseg_seg_ucs2_to_utf8_spans", a.seg_ucs2_to_utf8_spans) &&
      Bind(library, path, "kavri_cwseg_seg_utf8_spans", a.seg_utf8_spans) &&
      Bind(library, path, "kavri_cwseg_seg_utf8_2_ucs2_spans", a.seg_utf8_2_ucs2_spans) &&
      Bind(library, path, "kavri_cwseg_recycle_spans", a.recycle_spans) &&
      Bind(library, path, "kavri_cwseg_recycle_utf8_spans", a.recycle_utf8_spans) &&
      Bind(library, path, "kavri_cwseg_seg", a.seg) &&
      Bind(library, path, "kavri_cwseg_seg_ucs2", a.seg_ucs2) &&
      Bind(library, path, "kavri_cwseg_seg_ucs2_to_utf8", a.seg_ucs2_to_utf8) &&
      Bind(library, path, "kavri_cwseg_seg_utf8", a.seg_utf8) &&
      Bind(library, path, "kavri_cwseg_seg_utf8_2_ucs2", a.seg_utf8_2_ucs2) &&
      Bind(library, path, "kavri_cwseg_recycle", a.recycle) &&
      Bind(library, path, "kavri_cwseg_recycle_utf8", a.recycle_utf8);
  if (bound && a.init(conf_dir, nullptr, &g_handle[engine]) == 0) return true;
  std::fprintf(stderr, "%s: cannot load %sfriso.ini\n", path, conf_dir);
  return false;
}

// A copy of the library under a path of its own, so that dlopen loads it a
// second time; removed when the process ends.
class library_copy_t {
 public:
  bool Make(const char *original) {
    char pattern[] = "/tmp/kavri-cwseg-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    dir_ = pattern;
    path_ = dir_ + "/libkavri_cwseg.so";
    std::error_code ec;
    return std::filesystem::copy_file(original, path_, ec);
  }
  ~library_copy_t() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const char *Path() const { return path_.c_str(); }

 private:
  std::string dir_;
  std::string path_;
};

using utf8_line_t = std::string;
using ucs2_line_t = std::vector<uint16_t>;

template <class Text>
const Text &Line(size_t i);
template <>
const utf8_line_t &Line<utf8_line_t>(size_t i) {
  return g_corpus->lines[i];
}
template <>
const ucs2_line_t &Line<ucs2_line_t>(size_t i) {
  return g_corpus->ucs2[i];
}

// One raw or span call of the engine's library on line i and its release;
// the words that came back.  Text says which form of the line the call
// takes, Item what it returns.
template <int Engine, auto Call, auto Release, class Text, class Item = kavri_cwseg_rawword_t>
int64_t RawCall(size_t i) {
  const Text &text = Line<Text>(i);
  const api_t &api = g_api[Engine];
  Item *items = nullptr;
  uint64_t count = 0;
  if ((api.*Call)(g_handle[Engine], &kAllOff, text.data(), text.size(), &items, &count) != 0) {
    return 0;
  }
  (api.*Release)(&items, count);
  return static_cast<int64_t>(count);
}

// One word-frequency call and its release; the words counted.
template <int Engine, auto Call, auto Release, class Text>
int64_t FrequencyCall(size_t i) {
  const Text &text = Line<Text>(i);
  const api_t &api = g_api[Engine];
  kavri_cwseg_wordfreq_list_t *list = nullptr;
  if ((api.*Call)(g_handle[Engine], &kAllOff, text.data(), text.size(), &list) != 0) return 0;
  const int64_t words = list->sum_freq;
  (api.*Release)(&list);
  return words;
}

// ---------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------

void RunPasses(benchmark::State &state, work_t work) {
  const size_t lines = g_corpus->lines.size();
  int64_t words = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < lines; ++i) words += work(i);
  }
  state.SetBytesProcessed(state.iterations() * g_corpus->bytes);
  state.SetItemsProcessed(words);
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall seconds of one pass over all lines.
double OnePass(work_t work, int64_t &words) {
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < g_corpus->lines.size(); ++i) words += work(i);
  return Since(start);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Thread scaling in pairs: each iteration times a pass on this thread alone,
// then a pass on each of state.range(0) threads started together.  Its
// scaling is the lone pass's time over the threads' mean time, and its rate
// that of all threads together; counters give the medians over the
// iterations.  A pair takes some tens of milliseconds, within
// which a shared machine's load hardly moves, where the best run on one
// thread and the best on N, taken minutes apart, meet different loads (and
// the best of one thread's runs is a luckier pick than the best of N
// threads', whose rate is their mean).
void RunScaling(benchmark::State &state, work_t work) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<double> scalings, rates;
  int64_t words = 0;
  for (auto _ : state) {
    const double alone = OnePass(work, words);
    std::vector<double> own(threads);
    std::vector<int64_t> counted(threads);
    std::atomic<int> started{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        started.fetch_add(1);
        while (started.load() < threads) std::this_thread::yield();
        own[t] = OnePass(work, counted[t]);
      });
    }
    for (std::thread &thread : pool) thread.join();
    double mean = 0;
    for (int t = 0; t < threads; ++t) {
      mean += own[t] / threads;
      words += counted[t];
    }
    scalings.push_back(alone / mean);
    rates.push_back(static_cast<double>(threads * g_corpus->bytes) / mean);
    state.SetIterationTime(alone + *std::max_element(own.begin(), own.end()));
  }
  state.SetBytesProcessed(state.iterations() * (1 + threads) * g_corpus->bytes);
  state.SetItemsProcessed(words);
  state.counters["threads"] = threads;
  state.counters["scaling"] = Median(scalings);
  state.counters["rate_at_n"] = Median(rates);
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The work and a baseline (the bare loop, or a span call's raw call) line
// by line, each timed on its own.  Whichever runs second finds the line's
// dictionary entries in the cache, so the two take turns going first.  The
// counter `ratio` is the work's time over the baseline's.
void RunPairedWith(benchmark::State &state, work_t work, work_t baseline, const char *ratio) {
  const size_t lines = g_corpus->lines.size();
  int64_t words = 0;
  double own_total = 0, bare_total = 0;
  for (auto _ : state) {
    double own = 0;
    for (size_t i = 0; i < lines; ++i) {
      const bool bare_first = (i & 1) == 0;
      const double t0 = ThreadSeconds();
      if (bare_first)
        benchmark::DoNotOptimize(baseline(i));
      else
        words += work(i);
      const double t1 = ThreadSeconds();
      if (bare_first)
        words += work(i);
      else
        benchmark::DoNotOptimize(baseline(i));
      const double t2 = ThreadSeconds();
      own += bare_first ? t2 - t1 : t1 - t0;
      bare_total += bare_first ? t1 - t0 : t2 - t1;
    }
    own_total += own;
    state.SetIterationTime(own);
  }
  state.SetBytesProcessed(state.iterations() * g_corpus->bytes);
  state.SetItemsProcessed(words);
  state.counters[ratio] = bare_total > 0 ? own_total / bare_total : 0;
}

void RunPaired(benchmark::State &state, work_t work) {
  RunPairedWith(state, work, BareFriso, "vs_bare");
}

// What a benchmark is held to, against the bare loop on the same lines:
// friso's own layers at most `most_vs_bare` its time, the fast engine at
// least `least_speedup` times its speed (0: shown without a goal).
struct bench_t {
  const char *name;
  int engine;  // kFriso or kFast: the fast ones run only when it compiled
  double most_vs_bare;
  double least_speedup;
  work_t work;
  bool paired() const { return most_vs_bare != 0; }
};

constexpr double kEngineGoal = 1.05;
constexpr double kUtf8Goal = 1.05;
constexpr double kUcs2Goal = 1.10;
// The fast engine's speed-up over bare friso: whole passes, and the calls.
constexpr double kFastGoal = 15.0;
constexpr double kFastUtf8WordsGoal = 12.0;
constexpr double kFastUcs2RawGoal = 12.0;
constexpr double kFastUcs2WordsGoal = 10.0;
constexpr double kNoGoal = 0;

template <int Engine>
constexpr work_t kUtf8Raw =
    RawCall<Engine, &api_t::seg_utf8_raw, &api_t::recycle_utf8_raw, utf8_line_t>;
template <int Engine>
constexpr work_t kUtf8Frequencies =
    FrequencyCall<Engine, &api_t::seg_utf8, &api_t::recycle_utf8, utf8_line_t>;

const bench_t kBenches[] = {
    {"bare_friso", kFriso, kNoGoal, kNoGoal, BareFriso},
    {"engine/friso/RawSegmenting", kFriso, kEngineGoal, kNoGoal, EngineRaw<kFriso>},
    {"engine/friso/Segmenting", kFriso, kEngineGoal, kNoGoal, EngineFrequencies<kFriso>},
    {"engine/fast/RawSegmenting", kFast, kNoGoal, kFastGoal, EngineRaw<kFast>},
    {"engine/fast/Segmenting", kFast, kNoGoal, kNoGoal, EngineFrequencies<kFast>},
    {"api/friso/kavri_cwseg_seg_utf8_raw", kFriso, kUtf8Goal, kNoGoal,
     RawCall<kFriso, &api_t::seg_utf8_raw, &api_t::recycle_utf8_raw, utf8_line_t>},
    {"api/friso/kavri_cwseg_seg_utf8_2_ucs2_raw", kFriso, kUtf8Goal, kNoGoal,
     RawCall<kFriso, &api_t::seg_utf8_2_ucs2_raw, &api_t::recycle_raw, utf8_line_t>},
    {"api/friso/kavri_cwseg_seg_utf8", kFriso, kUtf8Goal, kNoGoal,
     FrequencyCall<kFriso, &api_t::seg_utf8, &api_t::recycle_utf8, utf8_line_t>},
    {"api/friso/kavri_cwseg_seg_utf8_2_ucs2", kFriso, kUtf8Goal, kNoGoal,
     FrequencyCall<kFriso, &api_t::seg_utf8_2_ucs2, &api_t::recycle, utf8_line_t>},
    {"api/friso/kavri_cwseg_seg_ucs2_raw", kFriso, kUcs2Goal, kNoGoal,
     RawCall<kFriso, &api_t::seg_ucs2_raw, &api_t::recycle_raw, ucs2_line_t>},
    {"api/friso/kavri_cwseg_seg_ucs2_to_utf8_raw", kFriso, kUcs2Goal, kNoGoal,
     RawCall<kFriso, &api_t::seg_ucs2_to_utf8_raw, &api_t::recycle_utf8_raw, ucs2_line_t>},
    {"api/friso/kavri_cwseg_seg", kFriso, kUcs2Goal, kNoGoal,
     FrequencyCall<kFriso, &api_t::seg, &api_t::recycle, ucs2_line_t>},
    {"api/friso/kavri_cwseg_seg_ucs2", kFriso, kUcs2Goal, kNoGoal,
     FrequencyCall<kFriso, &api_t::seg_ucs2, &api_t::recycle, ucs2_line_t>},
    {"api/friso/kavri_cwseg_seg_ucs2_to_utf8", kFriso, kUcs2Goal, kNoGoal,
     FrequencyCall<kFriso, &api_t::seg_ucs2_to_utf8, &api_t::recycle_utf8, ucs2_line_t>},
    {"api/fast/kavri_cwseg_seg_utf8_raw", kFast, kNoGoal, kFastGoal,
     RawCall<kFast, &api_t::seg_utf8_raw, &api_t::recycle_utf8_raw, utf8_line_t>},
    {"api/fast/kavri_cwseg_seg_utf8_2_ucs2_raw", kFast, kNoGoal, kNoGoal,
     RawCall<kFast, &api_t::seg_utf8_2_ucs2_raw, &api_t::recycle_raw, utf8_line_t>},
    {"api/fast/kavri_cwseg_seg_utf8", kFast, kNoGoal, kFastUtf8WordsGoal,
     FrequencyCall<kFast, &api_t::seg_utf8, &api_t::recycle_utf8, utf8_line_t>},
    {"api/fast/kavri_cwseg_seg_utf8_2_ucs2", kFast, kNoGoal, kNoGoal,
     FrequencyCall<kFast, &api_t::seg_utf8_2_ucs2, &api_t::recycle, utf8_line_t>},
    {"api/fast/kavri_cwseg_seg_ucs2_raw", kFast, kNoGoal, kFastUcs2RawGoal,
     RawCall<kFast, &api_t::seg_ucs2_raw, &api_t::recycle_raw, ucs2_line_t>},
    {"api/fast/kavri_cwseg_seg_ucs2_to_utf8_raw", kFast, kNoGoal, kNoGoal,
     RawCall<kFast, &api_t::seg_ucs2_to_utf8_raw, &api_t::recycle_utf8_raw, ucs2_line_t>},
    {"api/fast/kavri_cwseg_seg", kFast, kNoGoal, kFastUcs2WordsGoal,
     FrequencyCall<kFast, &api_t::seg, &api_t::recycle, ucs2_line_t>},
    {"api/fast/kavri_cwseg_seg_ucs2", kFast, kNoGoal, kNoGoal,
     FrequencyCall<kFast, &api_t::seg_ucs2, &api_t::recycle, ucs2_line_t>},
    {"api/fast/kavri_cwseg_seg_ucs2_to_utf8", kFast, kNoGoal, kNoGoal,
     FrequencyCall<kFast, &api_t::seg_ucs2_to_utf8, &api_t::recycle_utf8, ucs2_line_t>},
};

// A span call, paired with the raw call of the same encodings, and held to
// at most kSpanGoal its time.
struct span_bench_t {
  const char *name;
  int engine;
  work_t work;
  work_t raw;
};

constexpr double kSpanGoal = 1.15;

template <int Engine>
constexpr span_bench_t kSpanBenches[] = {
    {"kavri_cwseg_seg_utf8_spans", Engine,
     RawCall<Engine, &api_t::seg_utf8_spans, &api_t::recycle_utf8_spans, utf8_line_t,
             kavri_cwseg_span_t>,
     RawCall<Engine, &api_t::seg_utf8_raw, &api_t::recycle_utf8_raw, utf8_line_t>},
    {"kavri_cwseg_seg_utf8_2_ucs2_spans", Engine,
     RawCall<Engine, &api_t::seg_utf8_2_ucs2_spans, &api_t::recycle_spans, utf8_line_t,
             kavri_cwseg_span_t>,
     RawCall<Engine, &api_t::seg_utf8_2_ucs2_raw, &api_t::recycle_raw, utf8_line_t>},
    {"kavri_cwseg_seg_ucs2_spans", Engine,
     RawCall<Engine, &api_t::seg_ucs2_spans, &api_t::recycle_spans, ucs2_line_t,
             kavri_cwseg_span_t>,
     RawCall<Engine, &api_t::seg_ucs2_raw, &api_t::recycle_raw, ucs2_line_t>},
    {"kavri_cwseg_seg_ucs2_to_utf8_spans", Engine,
     RawCall<Engine, &api_t::seg_ucs2_to_utf8_spans, &api_t::recycle_utf8_spans, ucs2_line_t,
             kavri_cwseg_span_t>,
     RawCall<Engine, &api_t::seg_ucs2_to_utf8_raw, &api_t::recycle_utf8_raw, ucs2_line_t>},
};

std::string SpanBenchName(const span_bench_t &bench) {
  return std::string("spans/") + (bench.engine == kFriso ? "friso/" : "fast/") + bench.name;
}

// Run on 1, 2, 4, 6, 8, ... threads up to the machine's.
const bench_t kThreadBenches[] = {
    {"mt/bare_friso", kFriso, kNoGoal, kNoGoal, BareFriso},
    {"mt/friso/kavri_cwseg_seg_utf8_raw", kFriso, kNoGoal, kNoGoal, kUtf8Raw<kFriso>},
    {"mt/friso/kavri_cwseg_seg_utf8", kFriso, kNoGoal, kNoGoal, kUtf8Frequencies<kFriso>},
    {"mt/fast/RawSegmenting", kFast, kNoGoal, kNoGoal, EngineRaw<kFast>},
    {"mt/fast/kavri_cwseg_seg_utf8_raw", kFast, kNoGoal, kNoGoal, kUtf8Raw<kFast>},
    {"mt/fast/kavri_cwseg_seg_utf8", kFast, kNoGoal, kNoGoal, kUtf8Frequencies<kFast>},
};

// 2, 4, then every second count to 8, then doubling, and the machine's own
// count last.
std::vector<int> ThreadCounts() {
  const int most = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts;
  for (int n = 2; n < most; n = n < 4 ? 2 * n : n < 8 ? n + 2 : 2 * n) counts.push_back(n);
  counts.push_back(std::max(most, 2));
  return counts;
}

bool Runs(const bench_t &bench) { return bench.engine == kFriso || g_algorithms[kFast] != nullptr; }

void RegisterAll() {
  for (const bench_t &bench : kBenches) {
    if (!Runs(bench)) continue;
    if (!bench.paired()) {
      benchmark::RegisterBenchmark(bench.name, RunPasses, bench.work)
          ->Unit(benchmark::kMillisecond);
    } else {
      benchmark::RegisterBenchmark(bench.name, RunPaired, bench.work)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const auto *benches : {kSpanBenches<kFriso>, kSpanBenches<kFast>}) {
    for (size_t i = 0; i < std::size(kSpanBenches<kFriso>); ++i) {
      const span_bench_t &bench = benches[i];
      if (bench.engine == kFast && g_algorithms[kFast] == nullptr) continue;
      benchmark::RegisterBenchmark(SpanBenchName(bench).c_str(), RunPairedWith, bench.work,
                                   bench.raw, "vs_raw")
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  const std::vector<int> counts = ThreadCounts();
  for (const bench_t &bench : kThreadBenches) {
    if (!Runs(bench)) continue;
    benchmark::internal::Benchmark *registered =
        benchmark::RegisterBenchmark(bench.name, RunScaling, bench.work);
    for (int n : counts) registered->Arg(n);
    registered->ArgName("threads")->UseManualTime()->Unit(benchmark::kMillisecond);
  }
}

// ---------------------------------------------------------------------------
// Ratios
// ---------------------------------------------------------------------------

// Keeps, by benchmark name and thread count, the best bytes per second over
// the repetitions (CPU time for bare_friso, the call's own CPU time for the
// paired ones, wall time for mt/; the best run is the least disturbed) and
// every repetition's vs_bare.
class collecting_reporter_t : public benchmark::ConsoleReporter {
 public:
  collecting_reporter_t() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      if (const auto n = run.counters.find("threads"); n != run.counters.end()) {
        result_t &result = results_[{run.run_name.function_name, int64_t(n->second.value)}];
        result.ratios.push_back(run.counters.at("scaling").value);
        result.rates.push_back(run.counters.at("rate_at_n").value);
        continue;
      }
      result_t &result = results_[{run.run_name.function_name, run.threads}];
      if (const auto rate = run.counters.find("bytes_per_second"); rate != run.counters.end()) {
        result.best_rate = std::max(result.best_rate, static_cast<double>(rate->second.value));
      }
      for (const char *counter : {"vs_bare", "vs_raw"}) {
        if (const auto ratio = run.counters.find(counter); ratio != run.counters.end()) {
          result.ratios.push_back(ratio->second.value);
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Best bytes per second, or 0 when the benchmark did not run.
  double Rate(const std::string &name, int64_t threads) const {
    const auto found = results_.find({name, threads});
    return found == results_.end() ? 0.0 : found->second.best_rate;
  }
  // Median vs_bare, or for a thread count the median scaling, or 0 when
  // there is none.
  double PairedRatio(const std::string &name, int64_t threads = 1) const {
    const auto found = results_.find({name, threads});
    return found == results_.end() ? 0.0 : Median(found->second.ratios);
  }
  // The median rate of all threads together.
  double RateAt(const std::string &name, int64_t threads) const {
    const auto found = results_.find({name, threads});
    return found == results_.end() ? 0.0 : Median(found->second.rates);
  }
  std::vector<int64_t> Threads(const std::string &name) const {
    std::vector<int64_t> counts;
    for (const auto &[key, value] : results_) {
      if (key.first == name) counts.push_back(key.second);
    }
    return counts;
  }

 private:
  struct result_t {
    double best_rate = 0;
    std::vector<double> ratios;
    std::vector<double> rates;  // thread scaling: of all threads together
  };
  std::map<std::pair<std::string, int64_t>, result_t> results_;
};

constexpr double kScalingGoal = 0.85;

void PrintRatios(const collecting_reporter_t &results) {
  const double bare = results.Rate("bare_friso", 1);
  std::printf(
      "\nTime per byte over the bare friso loop, one thread (MB = 10^6 bytes)\n"
      "  paired: median vs_bare; best/best: bare_friso's best run over this one's;\n"
      "  speed-up: 1 / best/best, the fast engine's goal (its rows are not paired)\n");
  std::printf("%-44s %10s %8s %10s %9s %8s\n", "benchmark", "MB/s", "paired", "best/best",
              "speed-up", "goal");
  for (const bench_t &bench : kBenches) {
    const double rate = results.Rate(bench.name, 1);
    if (rate == 0) continue;
    if (std::strcmp(bench.name, "bare_friso") == 0) {
      std::printf("%-44s %10.3f %8s %10s %9s\n", bench.name, rate / 1e6, "1.000", "1.000", "1.00");
      continue;
    }
    char paired[16] = "-";
    const double ratio = results.PairedRatio(bench.name);
    if (bench.paired()) std::snprintf(paired, sizeof paired, "%.3f", ratio);
    char unpaired[16] = "-";
    char speedup[16] = "-";
    if (bare != 0) {
      std::snprintf(unpaired, sizeof unpaired, "%.3f", bare / rate);
      std::snprintf(speedup, sizeof speedup, "%.2f", rate / bare);
    }
    char goal[40] = "";
    if (bench.most_vs_bare != 0) {
      std::snprintf(goal, sizeof goal, "paired <= %.2f %s", bench.most_vs_bare,
                    ratio <= bench.most_vs_bare ? "met" : "MISSED");
    } else if (bench.least_speedup != 0 && bare != 0) {
      std::snprintf(goal, sizeof goal, "speed-up >= %.1f %s", bench.least_speedup,
                    rate / bare >= bench.least_speedup ? "met" : "MISSED");
    }
    std::printf("%-44s %10.3f %8s %10s %9s  %s\n", bench.name, rate / 1e6, paired, unpaired,
                speedup, goal);
  }

  std::printf(
      "\nSpan calls over the raw call of the same encodings, paired line by line"
      " (median vs_raw)\n");
  std::printf("%-44s %10s %8s\n", "benchmark", "MB/s", "vs_raw");
  for (const auto *benches : {kSpanBenches<kFriso>, kSpanBenches<kFast>}) {
    for (size_t i = 0; i < std::size(kSpanBenches<kFriso>); ++i) {
      const std::string name = SpanBenchName(benches[i]);
      const double rate = results.Rate(name, 1);
      if (rate == 0) continue;
      const double ratio = results.PairedRatio(name);
      std::printf("%-44s %10.3f %8.3f  goal <= %.2f %s\n", name.c_str(), rate / 1e6, ratio,
                  kSpanGoal, ratio <= kSpanGoal ? "met" : "MISSED");
    }
  }

  std::printf(
      "\nThread scaling, paired (median over repetitions of each one's median): a pass on one"
      " thread, then one on each of N threads at once; scaling: the lone pass's time over"
      " the N threads' mean; MB/s: all N together; last columns: time per byte over the bare"
      " loop at N, and its inverse\n");
  std::printf("%-44s %7s %10s %10s %12s %9s\n", "benchmark", "threads", "MB/s", "scaling",
              "vs bare at N", "speed-up");
  for (const bench_t &bench : kThreadBenches) {
    for (int64_t n : results.Threads(bench.name)) {
      const double rate = results.RateAt(bench.name, n);
      const double scaling = results.PairedRatio(bench.name, n);
      const double bare_n = results.RateAt("mt/bare_friso", n);
      char versus[16] = "-";
      char speedup[16] = "-";
      if (bare_n != 0 && rate != 0) {
        std::snprintf(versus, sizeof versus, "%.3f", bare_n / rate);
        std::snprintf(speedup, sizeof speedup, "%.2f", rate / bare_n);
      }
      std::printf("%-44s %7lld %10.3f %10.3f %12s %9s  goal >= %.2f %s\n", bench.name,
                  static_cast<long long>(n), rate / 1e6, scaling, versus, speedup, kScalingGoal,
                  scaling >= kScalingGoal ? "met" : "MISSED");
    }
  }
}

// Lines where the exported call's words differ in number from friso's on
// the line as it stands: normalisation dropped a blank that friso counted.
void ReportNormalisationDifferences() {
  size_t differing = 0;
  for (size_t i = 0; i < g_corpus->lines.size(); ++i) {
    if (BareFriso(i) != kUtf8Raw<kFriso>(i)) ++differing;
  }
  std::printf(
      "lines: %zu, UTF-8 bytes per pass: %lld, lines whose word count the "
      "normalisation changes: %zu\n",
      g_corpus->lines.size(), static_cast<long long>(g_corpus->bytes), differing);
}

bool HasFlag(int argc, char **argv, const char *prefix) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // Defaults for a shared machine, each unless given: whole passes for at
  // least a second, five repetitions in random order, the best one counts.
  std::vector<char *> args(argv, argv + argc);
  char min_time[] = "--benchmark_min_time=1";
  char repetitions[] = "--benchmark_repetitions=5";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  if (!HasFlag(argc, argv, "--benchmark_min_time")) args.push_back(min_time);
  if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions);
  if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleaving);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());

  if (count > 2 || (count == 2 && std::strncmp(args[1], "--", 2) == 0)) {
    std::fprintf(stderr, "usage: %s [benchmark flags] [utf8-file]\n", args[0]);
    return 2;
  }
  const std::string path = count == 2 ? args[1] : KAVRI_BENCH_CORPUS;
  static corpus_t corpus;  // the registered benchmarks read it until the end
  if (!LoadCorpus(path, corpus)) {
    std::fprintf(stderr,
                 "cwseg_bench: cannot read lines of UTF-8 text from %s; give a UTF-8 file"
                 " (the tests' build/tests/text/zh-hans.utf8 will do)\n",
                 path.c_str());
    return 1;
  }
  g_corpus = &corpus;

  g_friso = kavri_singleton_t<kavri_friso_init_t>::GetInstance(KAVRI_CONF_DIR);
  if (g_friso == nullptr || !g_friso->IsReady()) {
    std::fprintf(stderr, "cannot load %sfriso.ini\n", KAVRI_CONF_DIR);
    return 1;
  }
  const std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast =
      kavri_cwseg_algimpl_fast_t::Compile(*g_friso);
  g_algorithms[kFast] = fast.get();
  if (!fast)
    std::printf("the fast engine leaves %sfriso.ini to friso: not measured\n", KAVRI_CONF_DIR);
  library_copy_t fast_library;
  if (!fast_library.Make(KAVRI_CWSEG_SO)) {
    std::fprintf(stderr, "cannot copy %s to a directory of its own\n", KAVRI_CWSEG_SO);
    return 1;
  }
  if (!LoadApi(kFriso, KAVRI_CWSEG_SO, KAVRI_CONF_FRISO_DIR) ||
      !LoadApi(kFast, fast_library.Path(), KAVRI_CONF_FAST_DIR)) {
    return 1;
  }

  ReportNormalisationDifferences();
  RegisterAll();
  collecting_reporter_t reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  for (int engine : {kFriso, kFast}) g_api[engine].destroy(&g_handle[engine]);
  benchmark::Shutdown();
  return 0;
}
