// segment_dump: a canonical dump of all nine segmentation calls and the four
// span calls over UTF-8 files, for comparing builds byte for byte (the
// Windows package under Wine with the Linux build of the same sources) and
// engines (a configuration that selects friso with one that selects the fast
// engine).
//
//   segment_dump [--full] [--engine NAME] CONF_DIR OUT FILE...
//
// Every file is segmented line by line and then whole, each piece by every
// call, once with all options off and once with all three on.  --full adds
// NULL options and each option alone, and runs the calls with all options
// off and all on again with a replacing converter context.  Text goes in
// through the tests' own codec, never through the converter under test, and
// UCS-2 words come out both as their units and as UTF-8.  For each piece and
// call the dump holds the return code and what the host got: every word with
// its length, its part-of-speech byte and (frequencies) its count, whether a
// terminator follows it, and the record's count, maximum and sum; for a
// span call, each word's place after the words.
//
// --engine fails the run unless kavri_cwseg_engine_name names NAME.
//
// OUT is written in binary mode, so that the dump is the same bytes on every
// platform.  Exit status 0 when the dump was written, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../api/api_support.h"
#include "kavri_cscvt.h"
#include "kavri_cwseg.h"

namespace {

using namespace kavri_api_test;

const kavri_cwseg_options_t kAllOff{0, 0, 0};
const kavri_cwseg_options_t kAllOn{1, 1, 1};
const kavri_cwseg_options_t kDigit{1, 0, 0};
const kavri_cwseg_options_t kAlpha{0, 1, 0};
const kavri_cwseg_options_t kAlnum{0, 0, 1};

struct option_set_t {
  const char *name;
  const kavri_cwseg_options_t *options;
};
const option_set_t kOptionSets[] = {{"off", &kAllOff}, {"on", &kAllOn}};
const option_set_t kFullOptionSets[] = {{"off", &kAllOff},  {"on", &kAllOn},    {"null", nullptr},
                                        {"digit", &kDigit}, {"alpha", &kAlpha}, {"alnum", &kAlnum}};

// One handle per converter context that the dump runs, with the option
// records it runs.
struct context_t {
  const char *name;
  void *conv_ctx;  // NULL: strict
  const option_set_t *sets_begin;
  const option_set_t *sets_end;
  kavri_cwseg_handle_t *handle;
};

// The lines of a file without their LF or CR LF, and the file whole.
std::vector<std::string> PiecesOf(const std::string &bytes) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    if (stop > start) pieces.push_back(bytes.substr(start, stop - start));
    start = end + 1;
  }
  if (!bytes.empty()) pieces.push_back(bytes);
  return pieces;
}

std::string Hex(const std::vector<uint16_t> &units) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint16_t u : units) {
    if (!out.empty()) out += ' ';
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(u >> shift) & 0xF];
  }
  return out;
}

void AppendOutcome(const outcome_t &o, bool ucs2_out, std::string &dump) {
  dump += " rc=" + std::to_string(o.rc) + " count=" + std::to_string(o.words.size()) +
          " max=" + std::to_string(o.max_freq) + " sum=" + std::to_string(o.sum_freq) +
          (o.items_null ? " items=NULL" : "") + (o.rc == 0 && !o.released ? " NOT-RELEASED" : "") +
          "\n";
  for (const word_t &w : o.words) {
    dump += "  " + w.utf8 + "\t" + std::to_string(w.length) + "\t" + std::to_string(w.pos) + "\t" +
            std::to_string(w.freq) + (w.terminated ? "" : "\tunterminated");
    if (ucs2_out) dump += "\t" + Hex(w.ucs2);
    dump += "\n";
  }
}

bool ReadFile(const std::string &path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// Whether the handle's engine is the one named.
bool EngineIs(const kavri_cwseg_handle_t *handle, const std::string &expected) {
  const char *name = nullptr;
  if (kavri_cwseg_engine_name(handle, &name) == 0 && name != nullptr && expected == name) {
    return true;
  }
  std::fprintf(stderr, "segment_dump: the engine is \"%s\", not \"%s\"\n",
               name == nullptr ? "(none)" : name, expected.c_str());
  return false;
}

int main(int argc, char **argv) {
  bool full = false;
  std::string engine;
  while (argc > 1 && std::string(argv[1]).rfind("--", 0) == 0) {
    const std::string flag = argv[1];
    if (flag == "--full") {
      full = true;
    } else if (flag == "--engine" && argc > 2) {
      engine = argv[2];
      --argc;
      ++argv;
    } else {
      break;
    }
    --argc;
    ++argv;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: segment_dump [--full] [--engine NAME] CONF_DIR OUT FILE...\n");
    return 1;
  }
  void *replacing = nullptr;
  std::vector<context_t> contexts;
  if (full) {
    if (kavri_cscvt_create(KAVRI_CSCVT_REPLACE, &replacing) != 0) {
      std::fprintf(stderr, "segment_dump: cannot create a replacing converter context\n");
      return 1;
    }
    contexts.push_back(
        {"strict", nullptr, std::begin(kFullOptionSets), std::end(kFullOptionSets), nullptr});
    contexts.push_back(
        {"replacing", replacing, std::begin(kOptionSets), std::end(kOptionSets), nullptr});
  } else {
    contexts.push_back(
        {"strict", nullptr, std::begin(kOptionSets), std::end(kOptionSets), nullptr});
  }
  for (context_t &context : contexts) {
    if (kavri_cwseg_init(argv[1], context.conv_ctx, &context.handle) != 0) {
      std::fprintf(stderr, "segment_dump: cannot load %sfriso.ini\n", argv[1]);
      return 1;
    }
  }
  if (!engine.empty() && !EngineIs(contexts.front().handle, engine)) return 1;
  std::string dump;
  for (int f = 3; f < argc; ++f) {
    std::string bytes;
    if (!ReadFile(argv[f], bytes)) {
      std::fprintf(stderr, "segment_dump: cannot read %s\n", argv[f]);
      return 1;
    }
    const std::vector<std::string> pieces = PiecesOf(bytes);
    dump += "file " + std::string(argv[f]).substr(std::string(argv[f]).find_last_of("/\\") + 1) +
            " pieces=" + std::to_string(pieces.size()) + "\n";
    for (size_t p = 0; p < pieces.size(); ++p) {
      const text_t text = TextOf(pieces[p]);
      for (const context_t &context : contexts) {
        for (const option_set_t *set = context.sets_begin; set != context.sets_end; ++set) {
          for (const call_info_t &call : kCalls) {
            dump += "piece " + std::to_string(p) + " options=" + set->name + " " + call.name;
            if (full) dump += std::string(" ") + context.name;
            AppendOutcome(Segment(call.id, context.handle, set->options, text), call.ucs2_out,
                          dump);
          }
          for (const span_call_info_t &call : kSpanCalls) {
            dump += "piece " + std::to_string(p) + " options=" + set->name + " " + call.name;
            if (full) dump += std::string(" ") + context.name;
            const span_outcome_t spans = SegmentSpans(call.id, context.handle, set->options, text);
            AppendOutcome(spans.outcome, call.ucs2_out, dump);
            for (const place_t &place : spans.places) {
              dump += "  @" + std::to_string(place.start) + "-" + std::to_string(place.end) + "\n";
            }
          }
        }
      }
    }
  }
  for (context_t &context : contexts) kavri_cwseg_destroy(&context.handle);
  kavri_cscvt_destroy(&replacing);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(dump.data(), static_cast<std::streamsize>(dump.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "segment_dump: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
