// engine_diff_test: the fast algorithm against the friso algorithm in one
// process, both on the friso singleton of one configuration, over text files.
//
//   engine_diff_test [--require-fast] [--light] CONF_DIR FILE...
//
// The pieces of a file: every line (without its LF), runs of five lines with
// their line breaks, and the whole file.  Every line goes through every
// preparation (as is, as the UTF-8 calls and as the UCS-2 calls make the
// engine text), RawSegmenting with every option record, Segmenting with two,
// and the two other calls of the interface; runs and the whole file go as is
// and through the UTF-8 preparation to RawSegmenting and Segmenting.
// --light, for large files: every line and the whole file through the UTF-8
// preparation to RawSegmenting and Segmenting, options off.
//
// When the fast algorithm does not compile from the configuration (a setting
// that it leaves to friso) there is nothing to compare; --require-fast makes
// that a failure.  Exit status 0 when both gave the same everywhere, 1 on a
// difference (the first ones are printed with where they are), 2 when the
// configuration or a file cannot be read.
#include "engine_diff.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kavri_engine_diff;

const kavri_cwseg_options_t kOff{0, 0, 0};
const kavri_cwseg_options_t kDigit{1, 0, 0};
const kavri_cwseg_options_t kAlpha{0, 1, 0};
const kavri_cwseg_options_t kAlnum{0, 0, 1};
const kavri_cwseg_options_t kAllOdd{0xFFFFFFFFu, 2, 0x80000000u};
const kavri_cwseg_options_t *const kEveryOptions[] = {nullptr, &kOff,   &kDigit,
                                                      &kAlpha, &kAlnum, &kAllOdd};
const kavri_cwseg_options_t *const kFrequencyOptions[] = {&kOff, &kAllOdd};

constexpr size_t kRunLines = 5;
constexpr int kMaxReported = 20;

struct piece_t {
  std::string where;
  std::string bytes;
  bool line;  // a line: every preparation, call and option record
};

std::vector<piece_t> PiecesOf(const std::string &name, const std::string &bytes, bool light) {
  std::vector<piece_t> pieces;
  std::vector<size_t> starts;
  for (size_t start = 0; start < bytes.size();) {
    starts.push_back(start);
    const size_t end = bytes.find('\n', start);
    const size_t stop = end == std::string::npos ? bytes.size() : end;
    pieces.push_back(
        {name + ":" + std::to_string(starts.size()), bytes.substr(start, stop - start), true});
    start = stop + 1;
  }
  for (size_t first = 0; !light && first + 1 < starts.size(); first += kRunLines) {
    const size_t last = std::min(first + kRunLines, starts.size());
    const size_t end = last == starts.size() ? bytes.size() : starts[last];
    pieces.push_back({name + ":" + std::to_string(first + 1) + "-" + std::to_string(last),
                      bytes.substr(starts[first], end - starts[first]), false});
  }
  pieces.push_back({name + " whole", bytes, false});
  return pieces;
}

class checker_t {
 public:
  checker_t(const engines_t &engines, bool light) : engines_(engines), light_(light) {}

  void Check(const piece_t &piece, preparation_t p, call_t call,
             const kavri_cwseg_options_t *options) {
    ++compared_;
    const std::string difference =
        Compare(engines_, p, call, options, piece.bytes.data(), piece.bytes.size());
    if (difference.empty()) return;
    if (++differences_ <= kMaxReported) {
      std::printf("DIFFERENT %s, %s, %s, %s: %s\n  text: \"%s\"\n", piece.where.c_str(), NameOf(p),
                  NameOf(call), NameOf(options).c_str(), difference.c_str(),
                  Escaped(piece.bytes.substr(0, 400)).c_str());
    }
  }

  void CheckPiece(const piece_t &piece) {
    if (light_) {
      Check(piece, preparation_t::utf8, call_t::raw_segmenting, &kOff);
      Check(piece, preparation_t::utf8, call_t::segmenting, &kOff);
      return;
    }
    if (!piece.line) {
      for (preparation_t p : {preparation_t::as_is, preparation_t::utf8}) {
        Check(piece, p, call_t::raw_segmenting, &kOff);
        Check(piece, p, call_t::segmenting, &kOff);
      }
      return;
    }
    for (preparation_t p : kPreparations) {
      for (const kavri_cwseg_options_t *options : kEveryOptions) {
        Check(piece, p, call_t::raw_segmenting, options);
      }
      for (const kavri_cwseg_options_t *options : kFrequencyOptions) {
        Check(piece, p, call_t::segmenting, options);
      }
      Check(piece, p, call_t::raw_segment, &kDigit);
      Check(piece, p, call_t::segment, &kAlpha);
    }
  }

  long compared() const { return compared_; }
  long differences() const { return differences_; }

 private:
  engines_t engines_;
  bool light_;
  long compared_ = 0;
  long differences_ = 0;
};

bool ReadFile(const char *path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char **argv) {
  bool require_fast = false;
  bool light = false;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string flag = argv[first];
    if (flag == "--require-fast") {
      require_fast = true;
    } else if (flag == "--light") {
      light = true;
    } else {
      break;
    }
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: engine_diff_test [--require-fast] [--light] CONF_DIR FILE...\n");
    return 2;
  }
  const char *conf_dir = argv[first];
  const kavri_friso_init_t *friso_init =
      kavri_singleton_t<kavri_friso_init_t>::GetInstance(conf_dir);
  if (friso_init == nullptr || !friso_init->IsReady()) {
    std::fprintf(stderr, "engine_diff_test: cannot load %sfriso.ini\n", conf_dir);
    return 2;
  }
  const std::unique_ptr<kavri_cwseg_algimpl_fast_t> fast =
      kavri_cwseg_algimpl_fast_t::Compile(*friso_init);
  if (!fast) {
    std::printf("the fast algorithm leaves %sfriso.ini to friso: nothing to compare\n", conf_dir);
    return require_fast ? 1 : 0;
  }
  const kavri_cwseg_algimpl_friso_t friso;
  void *replacing = nullptr;
  if (kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &replacing) != 0) {
    std::fprintf(stderr, "engine_diff_test: cannot create a converter context\n");
    return 2;
  }
  checker_t checker(engines_t{friso_init, &friso, fast.get(), replacing}, light);
  for (int f = first + 1; f < argc; ++f) {
    std::string bytes;
    if (!ReadFile(argv[f], bytes)) {
      std::fprintf(stderr, "engine_diff_test: cannot read %s\n", argv[f]);
      return 2;
    }
    std::string name = argv[f];
    name = name.substr(name.find_last_of('/') + 1);
    for (const piece_t &piece : PiecesOf(name, bytes, light)) checker.CheckPiece(piece);
  }
  kavri_cscvt_destroy(&replacing);
  std::printf("%ld comparisons on %s, %ld differences\n", checker.compared(), conf_dir,
              checker.differences());
  return checker.differences() == 0 ? 0 : 1;
}
