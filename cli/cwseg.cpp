// cwseg: segments files or standard input with kavri-cwseg and prints the
// words.  A host of the library like any other: it uses only the public C
// calls of kavri_cwseg.h and kavri_cscvt.h.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "configuration.h"
#include "input.h"
#include "options.h"
#include "platform.h"
#include "report.h"
#include "segmenter.h"
#include "user_dict.h"

namespace cwseg {
namespace {

constexpr int kExitInputError = 1;
constexpr int kExitUsage = 2;

void Complain(const std::string &message) { std::fprintf(stderr, "cwseg: %s\n", message.c_str()); }

std::string Refusal(const piece_t &piece, status_t status) {
  if (status == status_t::starts_with_fffe) {
    return Label(piece) + ": text starts with U+FFFE, a byte-swapped byte-order mark";
  }
  const char *encoding = std::holds_alternative<std::string>(piece.text) ? "UTF-8" : "UTF-16";
  return Label(piece) + ": ill-formed " + encoding +
         " text (--replace-invalid segments it with U+FFFD)";
}

// The words of every --user-dict file, or nothing after saying why.
std::optional<std::vector<user_word_t>> UserWords(const settings_t &settings) {
  std::vector<user_word_t> words;
  for (const std::string &path : settings.user_dicts) {
    std::string error;
    if (!ReadUserDict(path, words, error)) {
      Complain(error);
      return std::nullopt;
    }
  }
  return words;
}

int MakeConfigDir(const settings_t &settings, const std::vector<user_word_t> &words) {
  std::string error;
  if (!MakeConfig(settings.config_dir, words, settings.make_config, settings.force, error)) {
    Complain(error);
    return kExitInputError;
  }
  std::printf("%s: a configuration with %zu user words; pass \"%s/\" to kavri_cwseg_init\n",
              settings.make_config.c_str(), words.size(), settings.make_config.c_str());
  return 0;
}

// The session: on the configuration in use, or, with user words, on a
// configuration made for this run in a temporary directory, which is
// removed again once the library has loaded it.
std::optional<segmenter_t> OpenSession(const settings_t &settings,
                                       const std::vector<user_word_t> &words) {
  std::string error;
  if (settings.user_dicts.empty()) {
    auto segmenter =
        segmenter_t::Open(settings.config_dir, settings.replace_invalid, settings.filters, error);
    if (!segmenter) Complain(error);
    return segmenter;
  }
  temp_dir_t scratch;
  const std::string conf_dir = scratch.Path() + "/conf";
  if (scratch.Path().empty()) {
    Complain("cannot create a temporary directory for the user words");
    return std::nullopt;
  }
  if (!MakeConfig(settings.config_dir, words, conf_dir, false, error)) {
    Complain(error);
    return std::nullopt;
  }
  auto segmenter =
      segmenter_t::Open(conf_dir + "/", settings.replace_invalid, settings.filters, error);
  if (!segmenter) Complain(error);
  return segmenter;
}

int Run(const settings_t &settings) {
  const auto words = UserWords(settings);
  if (!words) return kExitInputError;
  if (!settings.make_config.empty()) return MakeConfigDir(settings, *words);
  const auto segmenter = OpenSession(settings, *words);
  if (!segmenter) return kExitInputError;

  report_shape_t shape;
  shape.format = settings.format;
  shape.raw = settings.raw;
  shape.lines = settings.lines;
  shape.labelled = settings.lines || settings.files.size() > 1;
  const auto report = MakeReport(shape, stdout);

  bool failed = false;
  size_t segmented = 0;
  report->Begin();
  for (const std::string &name : settings.files) {
    const file_pieces_t input = ReadPieces(name, settings.from, settings.lines);
    if (!input.error.empty()) {
      Complain(input.error);
      failed = true;
      continue;
    }
    if (input.pieces.empty()) {
      Complain(input.source + ": empty input");
      continue;
    }
    for (const piece_t &piece : input.pieces) {
      segmented_t result;
      const status_t status = segmenter->Segment(piece.text, settings.raw, result);
      if (status != status_t::ok) {
        Complain(Refusal(piece, status));
        failed = true;
        continue;
      }
      report->Piece(piece, result);
      ++segmented;
    }
  }
  report->End();

  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Complain(std::string("write error: ") + std::strerror(errno));
    return kExitInputError;
  }
  return failed || segmented == 0 ? kExitInputError : 0;
}

}  // namespace
}  // namespace cwseg

// The program's entry point is the platform's (platform_<platform>.cpp),
// which hands over the arguments as UTF-8.
int cwseg::Main(std::vector<std::string> args) {
  std::vector<char *> arg_pointers;
  for (std::string &arg : args) arg_pointers.push_back(arg.data());
  arg_pointers.push_back(nullptr);
  const command_t command = ParseCommandLine(static_cast<int>(args.size()), arg_pointers.data());
  switch (command.action) {
    case action_t::help:
      PrintHelp();
      return 0;
    case action_t::version:
      PrintVersion();
      return 0;
    case action_t::usage_error:
      return kExitUsage;
    case action_t::run:
      break;
  }
  return Run(command.settings);
}
