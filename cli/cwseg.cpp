// cwseg: segments files or standard input with kavri-cwseg and prints the
// words.  A host of the library like any other: it uses only the public C
// calls of kavri_cwseg.h and kavri_cscvt.h.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "byte_source.h"
#include "config_dirs.h"
#include "configuration.h"
#include "decode.h"
#include "frequencies.h"
#include "input.h"
#include "options.h"
#include "pipeline.h"
#include "platform.h"
#include "progress.h"
#include "report.h"
#include "segmenter.h"
#include "terminal.h"
#include "user_dict.h"
#include "work.h"
#include "writer.h"

namespace cwseg {
namespace {

using configkit::MakeConfig;
using configkit::ReadUserDict;
using configkit::temp_dir_t;
using configkit::user_word_t;

constexpr int kExitInputError = 1;
constexpr int kExitUsage = 2;

void Complain(const std::string &message) { std::fprintf(stderr, "cwseg: %s\n", message.c_str()); }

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

// Writes the compiled lexicon of the configuration in `conf_dir` (with its
// trailing separator) to `file`, or beside its friso.ini when empty.
// `needed`: a configuration that does not select the fast engine is an
// error too.
bool CompileLexicon(const std::string &conf_dir, const std::string &file, bool needed) {
  switch (kavri_cwseg_compile_lexicon(conf_dir.c_str(), file.empty() ? nullptr : file.c_str())) {
    case 0:
      return true;
    case -1:
      Complain("cannot load " + conf_dir + "friso.ini");
      return false;
    case -2:
      if (needed) Complain(conf_dir + "friso.ini does not select the fast engine");
      return !needed;
    default:
      Complain("cannot write the compiled lexicon " + (file.empty() ? "in " + conf_dir : file));
      return false;
  }
}

int MakeConfigDir(const settings_t &settings, const std::vector<user_word_t> &words) {
  std::string error;
  if (!MakeConfig(settings.config_dir, words, settings.make_config, settings.force, error)) {
    Complain(error);
    return kExitInputError;
  }
  if (!CompileLexicon(configkit::WithTrailingSeparator(settings.make_config), "", false)) {
    return kExitInputError;
  }
  std::printf("%s: a configuration with %zu user words; pass \"%s\" to kavri_cwseg_init\n",
              settings.make_config.c_str(), words.size(),
              configkit::WithTrailingSeparator(settings.make_config).c_str());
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

// The size of all inputs together, when every one is a regular file.
std::optional<uint64_t> TotalSize(const std::vector<std::string> &files) {
  uint64_t total = 0;
  for (const std::string &name : files) {
    const std::optional<uint64_t> size = RegularFileSize(name);
    if (!size) return std::nullopt;
    total += *size;
  }
  return total;
}

progress_t MakeProgress(const settings_t &settings) {
  const bool enabled = settings.progress == progress_mode::always ||
                       (settings.progress == progress_mode::automatic && IsTerminal(stderr));
  return progress_t(stderr, enabled, settings.progress == progress_mode::always,
                    enabled ? TotalSize(settings.files) : std::nullopt);
}

int Run(const settings_t &settings) {
  if (!settings.config_not_found_in.empty()) {
    Complain(configkit::NotFoundIn(settings.config_not_found_in) +
             "; name the configuration directory with --config DIR");
    return kExitInputError;
  }
  const auto words = UserWords(settings);
  if (!words) return kExitInputError;
  if (!settings.make_config.empty()) return MakeConfigDir(settings, *words);
  if (settings.compile_lexicon) {
    return CompileLexicon(settings.config_dir, settings.lexicon_file, true) ? 0 : kExitInputError;
  }
  // Not a usage error: the system lacks the code page (Wine lacks 54936).
  if (const std::string reason = CannotDecode(settings.from); !reason.empty()) {
    Complain(reason);
    return kExitInputError;
  }
  const auto segmenter = OpenSession(settings, *words);
  if (!segmenter) return kExitInputError;
  const decoder_t decoder(settings.replace_invalid);
  if (!decoder.Ok()) {
    Complain("cannot create a replacing converter");
    return kExitInputError;
  }

  report_shape_t shape;
  shape.format = settings.format;
  shape.raw = settings.raw;
  shape.lines = settings.lines;
  shape.labelled = settings.lines || settings.files.size() > 1;
  shape.total = settings.total;
  shape.offsets = settings.offsets;
  shape.delimiter = settings.delimiter;
  const auto report = MakeReport(shape);
  progress_t progress = MakeProgress(settings);
  writer_t writer(*report, settings.raw, stdout, progress);

  const work_context_t context{*segmenter,   decoder,        *report,
                               settings.raw, settings.total, settings.offsets};
  std::vector<worker_state_t> workers(settings.jobs);
  read_options_t reading;
  reading.from = settings.from;
  reading.lines = settings.lines;
  reading.cut_into_parts = settings.jobs > 1;
  reading.threads = settings.jobs;
  reading.offsets = settings.offsets;
  reading.total = settings.total;

  writer.Begin();
  {
    pipeline_t pipeline(
        settings.jobs,
        [&](job_t &&job, unsigned worker) {
          return Work(std::move(job), context, workers[worker]);
        },
        writer);
    const std::function<void(job_t &&)> submit = [&](job_t &&job) {
      pipeline.Submit(std::move(job));
    };
    for (const std::string &name : settings.files) ReadInput(name, reading, decoder, submit);
    pipeline.Finish();
  }
  if (settings.total) {
    frequency_sum_t sum;
    std::vector<frequency_sum_t *> sums;
    for (worker_state_t &worker : workers) sums.push_back(&worker.total);
    sum.MergeAll(sums, settings.jobs);
    writer.Total(sum);
  }
  writer.End();
  writer.Flush();
  if (writer.WriteError() != 0) {
    Complain(std::string("write error: ") + std::strerror(writer.WriteError()));
    return kExitInputError;
  }
  return writer.Failed() || writer.Segmented() == 0 ? kExitInputError : 0;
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
    case action_t::version: {
      std::string error;
      const auto session =
          segmenter_t::Open(command.settings.config_dir, false, kavri_cwseg_options_t{}, error);
      PrintVersion(session ? session->EngineName() : "none (" + error + ")");
      return 0;
    }
    case action_t::usage_error:
      return kExitUsage;
    case action_t::run:
      break;
  }
  return Run(command.settings);
}
