// Throughput of the normaliser, both instantiations (16-bit units for the
// UCS-2 calls, bytes for the UTF-8 calls), on Chinese news text and on two
// English-like ASCII texts: prose, and a dense mix of blanks and line
// breaks; and of all that a UCS-2 call does to well-formed text before it
// converts it (the search for its end, for surrogates, then the
// normaliser).  Bytes per second count the input in its own width: two
// bytes a unit for 16-bit text.
//
//   normalizer_bench [benchmark flags] [utf8-file]
//
// Without a file the MSR news corpus beside the checkout
// (../shared/corpus/news-msr.utf8) is used, where there is one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavri_cscvt.h"
#include "kavri_cwseg_normalizer.h"
#include "kavri_cwseg_surrogates.h"

namespace {

using Units = std::vector<uint16_t>;
using Bytes = std::vector<char>;

Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Deterministic pseudo-random numbers below `bound`.
class lcg_t {
 public:
  explicit lcg_t(uint32_t seed) : seed_(seed) {}
  size_t operator()(size_t bound) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % bound;
  }

 private:
  uint32_t seed_;
};

// English prose of about `size` bytes: words of everyday lengths, single
// blanks, commas and full stops, numbers, lines wrapped near 72 columns with
// CR LF, and a blank line between paragraphs.
Bytes GeneratedProse(size_t size) {
  static const char *const kWords[] = {
      "the",     "of",        "and",  "to",      "in",         "a",       "is",
      "that",    "for",       "it",   "was",     "on",         "with",    "as",
      "trade",   "shipping",  "port", "economy", "government", "foreign", "investment",
      "between", "countries", "year", "percent", "industry",   "growth",  "international"};
  Bytes text;
  lcg_t next(1998);
  size_t column = 0;
  while (text.size() < size) {
    std::string word = kWords[next(std::size(kWords))];
    if (next(40) == 0) word = std::to_string(1900 + next(120));
    const size_t mark = next(20);
    if (mark == 0) word += ',';
    if (mark == 1) word += '.';
    if (column + word.size() > 72) {
      const char *end = next(8) == 0 ? "\r\n\r\n" : "\r\n";
      text.insert(text.end(), end, end + std::char_traits<char>::length(end));
      column = 0;
    } else if (column > 0) {
      text.push_back(' ');
      ++column;
    }
    text.insert(text.end(), word.begin(), word.end());
    column += word.size();
  }
  return text;
}

// Text of about `size` bytes in which every few characters come blanks and
// line breaks of every kind: the normaliser's hardest case.
Bytes GeneratedDense(size_t size) {
  static const char *const kWords[] = {"the",   "news", "of",   "market", "said",  "a",
                                       "China", "port", "year", "trade",  "ships", "and"};
  static const char *const kGaps[] = {" ",   " ",  " ",     "  ",   "\t",     "\n",   "\r\n",
                                      " \n", ". ", ".\r\n", "\n\n", " 2024 ", " 3.5 "};
  Bytes text;
  lcg_t next(1998);
  while (text.size() < size) {
    const std::string word = kWords[next(std::size(kWords))];
    const std::string gap = kGaps[next(std::size(kGaps))];
    text.insert(text.end(), word.begin(), word.end());
    text.insert(text.end(), gap.begin(), gap.end());
  }
  return text;
}

Units ToUnits(const Bytes &utf8) {
  uint16_t *out = nullptr;
  uint64_t len = 0;
  if (kavri_cscvt_utf8_to_unicode(nullptr, utf8.data(), utf8.size(), &out, &len) != 0) {
    std::fprintf(stderr, "normalizer_bench: the text is not well-formed UTF-8\n");
    std::exit(1);
  }
  Units units(out, out + len);
  kavri_cscvt_dest_recycle(&out);
  return units;
}

// One Normalizing call per iteration into a work buffer that keeps its
// storage, so that the allocation of the buffer is not counted.
template <class CharT>
void Normalize(benchmark::State &state, const std::vector<CharT> &text) {
  std::vector<CharT> work;
  work.reserve(text.size());
  for (auto _ : state) {
    work.clear();
    kavri_cwseg_normalizer_t<CharT>::Normalizing(text.data(), text.size(), work);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * sizeof(CharT)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["kept"] = static_cast<double>(work.size()) / static_cast<double>(text.size());
}

// The preparation of a UCS-2 text without a surrogate, up to conversion.
void PrepareUcs2(benchmark::State &state, const Units &text) {
  Units work;
  work.reserve(text.size());
  for (auto _ : state) {
    work.clear();
    const size_t length =
        static_cast<size_t>(std::find(text.begin(), text.end(), uint16_t{0}) - text.begin());
    if (kavri_cwseg_surrogates_t::Holds(text.data(), length)) {
      state.SkipWithError("the text holds a surrogate");
      break;
    }
    kavri_cwseg_normalizer_t<uint16_t>::Normalizing(text.data(), length, work);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

struct text_t {
  std::string name;
  Bytes utf8;
  Units units;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const std::string path = argc > 1 ? argv[1] : KAVRI_BENCH_CORPUS;
  Bytes chinese = ReadFile(path);
  if (chinese.empty()) {
    std::fprintf(stderr,
                 "normalizer_bench: cannot read %s; give a UTF-8 file"
                 " (the tests' build/tests/text/zh-hans.utf8 will do)\n",
                 path.c_str());
    return 1;
  }

  // Static: the registered benchmarks refer to these until the end of main.
  static std::vector<text_t> texts;
  texts.push_back({"chinese", chinese, {}});
  texts.push_back({"ascii_prose", GeneratedProse(chinese.size()), {}});
  texts.push_back({"ascii_dense", GeneratedDense(chinese.size()), {}});
  for (text_t &text : texts) text.units = ToUnits(text.utf8);

  for (const text_t &text : texts) {
    benchmark::RegisterBenchmark(("normalize_ucs2/" + text.name).c_str(),
                                 [&text](benchmark::State &s) { Normalize(s, text.units); });
    benchmark::RegisterBenchmark(("normalize_utf8/" + text.name).c_str(),
                                 [&text](benchmark::State &s) { Normalize(s, text.utf8); });
    benchmark::RegisterBenchmark(("prepare_ucs2/" + text.name).c_str(),
                                 [&text](benchmark::State &s) { PrepareUcs2(s, text.units); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
