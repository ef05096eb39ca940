// Throughput of kavri-charconv in both directions, on Chinese news text and
// on ASCII text, as whole texts and as the word-sized pieces the segmenter
// converts one at a time.  Bytes per second count the UTF-8 side.
//
//   charconv_bench [benchmark flags] [utf8-file]
//
// Without a file the MSR news corpus beside the checkout
// (../shared/corpus/news-msr.utf8) is used; where there is none, a Chinese
// text of the same size is generated.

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

namespace {

using Units = std::vector<uint16_t>;

constexpr std::size_t kGeneratedBytes = 560 * 1024;

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Common characters of news text, with punctuation and the odd digit.
std::string generated_chinese() {
  // clang-format off
  static const char *const pieces[] = {
      "\xE4\xB8\xAD", "\xE5\x9B\xBD", "\xE7\x9A\x84", "\xE4\xBA\xBA", "\xE6\xB0\x91",
      "\xE7\xBB\x8F", "\xE6\xB5\x8E", "\xE5\x8F\x91", "\xE5\xB1\x95", "\xE5\xB9\xB4",
      "\xE6\x94\xBF", "\xE5\xBA\x9C", "\xE5\xB7\xA5", "\xE4\xBD\x9C", "\xEF\xBC\x8C",
      "\xE3\x80\x82", "1", "9", "\xE6\x96\xB0", "\xE9\x97\xBB",
  };
  // clang-format on
  std::string text;
  uint32_t seed = 2005;
  while (text.size() < kGeneratedBytes) {
    seed = seed * 1103515245u + 12345u;
    text += pieces[(seed >> 16) % std::size(pieces)];
    if (seed % 97 == 0) text += '\n';
  }
  return text;
}

std::string generated_ascii() {
  static const std::string line =
      "The quick brown fox jumps over the lazy dog; 0123456789 times, said the news.\n";
  std::string text;
  while (text.size() < kGeneratedBytes) text += line;
  return text;
}

Units to_units(const std::string &utf8) {
  uint16_t *out = nullptr;
  uint64_t len = 0;
  if (kavri_cscvt_utf8_to_unicode(nullptr, utf8.data(), utf8.size(), &out, &len) != 0) {
    std::fprintf(stderr, "charconv_bench: the text is not well-formed UTF-8\n");
    std::exit(1);
  }
  Units units(out, out + len);
  kavri_cscvt_dest_recycle(&out);
  return units;
}

// Cuts a text into pieces of about `bytes` bytes, on character boundaries.
std::vector<std::string> words_of(const std::string &text, std::size_t bytes) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(start + bytes, text.size());
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

void to_unicode(benchmark::State &state, const std::string &utf8) {
  for (auto _ : state) {
    uint16_t *out = nullptr;
    uint64_t len = 0;
    if (kavri_cscvt_utf8_to_unicode(nullptr, utf8.data(), utf8.size(), &out, &len) != 0) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out);
    kavri_cscvt_dest_recycle(&out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

void to_utf8(benchmark::State &state, const Units &units, std::size_t utf8_bytes) {
  for (auto _ : state) {
    char *out = nullptr;
    uint64_t len = 0;
    if (kavri_cscvt_unicode_to_utf8(nullptr, units.data(), units.size(), &out, &len) != 0) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(out);
    kavri_cscvt_dest_recycle(&out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8_bytes));
}

// One call per word, as the segmenter converts its results.
void words_to_unicode(benchmark::State &state, const std::vector<std::string> &words,
                      std::size_t utf8_bytes) {
  for (auto _ : state) {
    for (const auto &w : words) {
      uint16_t *out = nullptr;
      uint64_t len = 0;
      kavri_cscvt_utf8_to_unicode(nullptr, w.data(), w.size(), &out, &len);
      benchmark::DoNotOptimize(out);
      kavri_cscvt_dest_recycle(&out);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8_bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}

struct Text {
  std::string name;
  std::string utf8;
  Units units;
  std::vector<std::string> words;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const std::string path = argc > 1 ? argv[1] : KAVRI_BENCH_CORPUS;

  std::string chinese = read_file(path);
  if (chinese.empty()) {
    std::fprintf(stderr,
                 "charconv_bench: cannot read %s; generating Chinese text instead"
                 " (give a UTF-8 file to measure real text)\n",
                 path.c_str());
    chinese = generated_chinese();
  }

  // Static: the registered benchmarks refer to these until the end of main.
  static std::vector<Text> texts;
  texts.push_back({"chinese", chinese, {}, {}});
  texts.push_back({"ascii", generated_ascii(), {}, {}});
  for (auto &t : texts) {
    t.units = to_units(t.utf8);
    t.words = words_of(t.utf8, 6);  // two Chinese characters, or six letters
  }

  for (const auto &t : texts) {
    benchmark::RegisterBenchmark(("utf8_to_unicode/" + t.name).c_str(),
                                 [&t](benchmark::State &s) { to_unicode(s, t.utf8); });
    benchmark::RegisterBenchmark(("unicode_to_utf8/" + t.name).c_str(),
                                 [&t](benchmark::State &s) { to_utf8(s, t.units, t.utf8.size()); });
    benchmark::RegisterBenchmark(
        ("utf8_to_unicode_words/" + t.name).c_str(),
        [&t](benchmark::State &s) { words_to_unicode(s, t.words, t.utf8.size()); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
