// Command-line parsing (getopt_long), --help and --version, and the choice of
// the default configuration directory.
#include "options.h"

#include <getopt.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config_dirs.h"
#include "legacy_decoder.h"
#include "platform.h"
#include "processors.h"

namespace cwseg {
namespace {

namespace fs = std::filesystem;

// Turns the argument vector into a command_t: an action plus the settings it needs.
// ParseCommandLine walks the options once, with Lookup and ParseJobs checking the values that come
// from a fixed set or range, then lets Consistent judge the combination, and only after that fills
// in the default input and configuration directory. A refusal prints its own message to standard
// error and leaves through UsageError. Scanning goes through getopt's process-wide optind and
// optarg, so two threads must not parse at once. The printing functions write to standard output
// and return, leaving the exit to the caller.
constexpr char kProgram[] = "cwseg";

// Long options without a short form.
enum long_only_t : int {
  // Starts above every character code, because getopt_long hands back short letters and these
  // values through the same int and one switch tells them apart.
  kClrDigit = 256,
  kClrAlpha,
  kClrAlnum,
  kReplaceInvalid,
  kUserDict,
  kMakeConfig,
  kCompileLexicon,
  kForce,
  kTotal,
  kOffsets,
  kProgress,
  kNoProgress,
};

// More threads than this would only cost memory.
constexpr unsigned long kMaxJobs = 1024;

// With a null flag pointer getopt_long returns the last column, so a long option that has a short
// form shares its case in the switch. The all-zero entry ends the table. Unambiguous abbreviations
// are accepted too, so a new name can make a prefix ambiguous that worked before. An optional
// argument is taken only in the `--compile-lexicon=FILE` form; in `--compile-lexicon FILE` the
// second word is an operand.
const option kLongOptions[] = {
    {"raw", no_argument, nullptr, 'r'},
    {"lines", no_argument, nullptr, 'l'},
    {"from", required_argument, nullptr, 'f'},
    {"format", required_argument, nullptr, 'F'},
    {"delimiter", required_argument, nullptr, 'd'},
    {"total", no_argument, nullptr, kTotal},
    {"offsets", no_argument, nullptr, kOffsets},
    {"jobs", required_argument, nullptr, 'j'},
    {"config", required_argument, nullptr, 'c'},
    {"clr-digit", no_argument, nullptr, kClrDigit},
    {"clr-alpha", no_argument, nullptr, kClrAlpha},
    {"clr-alnum", no_argument, nullptr, kClrAlnum},
    {"replace-invalid", no_argument, nullptr, kReplaceInvalid},
    {"user-dict", required_argument, nullptr, kUserDict},
    {"make-config", required_argument, nullptr, kMakeConfig},
    {"compile-lexicon", optional_argument, nullptr, kCompileLexicon},
    {"force", no_argument, nullptr, kForce},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Callers print what is wrong first; this adds the pointer to --help. The settings returned are
// fresh ones, so nothing half parsed reaches the caller.
command_t UsageError() {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
  return command_t{action_t::usage_error, {}};
}

// One row of a table that Lookup searches: the spelling a user types and the value it stands for.
template <class T>
struct named_t {
  const char *name;
  T value;
};

// Several names may share a value: gbk and gb2312 are decoded as GB18030, which contains them. The
// order here is also the order in which Lookup lists the valid arguments.
const named_t<input_encoding> kEncodings[] = {
    {"auto", input_encoding::auto_detect}, {"utf-8", input_encoding::utf8},
    {"utf-16", input_encoding::utf16},     {"utf-16le", input_encoding::utf16le},
    {"utf-16be", input_encoding::utf16be}, {"gb18030", input_encoding::gb18030},
    {"gbk", input_encoding::gb18030},      {"gb2312", input_encoding::gb18030},
    {"big5", input_encoding::big5},        {"cp950", input_encoding::big5}};
const named_t<output_format> kFormats[] = {{"text", output_format::text},
                                           {"tsv", output_format::tsv},
                                           {"json", output_format::json},
                                           {"jsonl", output_format::jsonl},
                                           {"words", output_format::words}};

// An encoding name as iconv users write it: "UTF-8", "utf8" and "utf_8" are
// one name.
std::string Folded(const char *name) {
  // For example "GB_18030" and "gb-18030" both become "gb18030", and "UTF-16LE" becomes "utf16le".
  std::string folded;
  for (; *name != '\0'; ++name) {
    if (*name == '-' || *name == '_') continue;
    // The cast to unsigned char is needed: tolower is undefined for a negative char, which a
    // non-ASCII byte in the argument can be.
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*name)));
  }
  return folded;
}

// Loose comparison folds the table's name as well, since names such as "utf-8" hold a dash
// themselves. The strict one ignores case only: "JSON" matches "json", "js-on" does not.
bool SameName(const char *value, const char *name, bool loose) {
  return loose ? Folded(value) == Folded(name) : strcasecmp(value, name) == 0;
}

// Looks `value` up among `names`, ignoring case (and, when `loose`, dashes
// and underscores); on failure says what the option takes.
template <class T, size_t N>
bool Lookup(const char *option, const char *value, const named_t<T> (&names)[N], T &out,
            bool loose = false) {
  // Gathered during the search, so that a search which finds nothing has already listed every name
  // for the message.
  std::string valid;
  for (const named_t<T> &entry : names) {
    if (SameName(value, entry.name, loose)) {
      // The first match wins, and `out` is written only here: after a failure it keeps its earlier
      // value.
      out = entry.value;
      return true;
    }
    valid += std::string(valid.empty() ? "" : ", ") + "'" + entry.name + "'";
  }
  std::fprintf(stderr, "%s: invalid argument '%s' for '--%s'\nValid arguments are: %s\n", kProgram,
               value, option, valid.c_str());
  return false;
}

// -j N: a whole number of threads, 0 for one per available processor.
bool ParseJobs(const char *value, unsigned &jobs) {
  // Stays null when strtoul is not called, which the check below takes as a refusal.
  char *end = nullptr;
  // strtoul itself would skip leading blanks and accept a sign, turning "-1" into a huge number.
  // Asking for a digit first refuses " 4", "+4", "-1" and the empty string.
  const unsigned long number = std::isdigit(static_cast<unsigned char>(*value))
                                   ? std::strtoul(value, &end, 10)
                                   : kMaxJobs + 1;
  // The null test must come before `*end` is read. "4x" fails because parsing stops at the x, and
  // a number too large for unsigned long comes back as ULONG_MAX, which is above the limit.
  if (end == nullptr || *end != '\0' || number > kMaxJobs) {
    std::fprintf(stderr,
                 "%s: invalid argument '%s' for '--jobs'\n"
                 "Valid arguments are: 1 to %lu threads, or 0 for one per processor\n",
                 kProgram, value, kMaxJobs);
    return false;
  }
  // The limit checked above makes the narrowing cast lossless.
  jobs = number == 0 ? configkit::AvailableProcessors() : static_cast<unsigned>(number);
  return true;
}

// Options that do not go together; false after saying which.
bool Consistent(settings_t &settings, bool delimiter_given) {
  // Holds the first conflict found; the later checks run only while it is null, so one message is
  // printed at most.
  const char *conflict = nullptr;
  // This comes first because the words format switches on `lines` and `raw`, which the checks
  // below read. With `--format words --total` the raw check would match as well, but the more
  // exact message is already set.
  if (settings.format == output_format::words) {
    if (settings.total) conflict = "'--total' does not go with '--format words'";
    settings.lines = true;
    settings.raw = true;
  } else if (delimiter_given) {
    // Judged by whether the option was given, not by its value, so a delimiter equal to the
    // default is refused here too.
    conflict = "'--delimiter' goes with '--format words' only";
  }
  if (conflict == nullptr && settings.total && settings.raw) {
    conflict = "'--total' sums frequencies: it does not go with '--raw'";
  }
  if (conflict == nullptr && settings.offsets) {
    // Tested before `raw`, so that `--offsets` with the default text format is told about the
    // format first; adding --raw alone would not help there.
    if (settings.format == output_format::text || settings.format == output_format::words) {
      conflict = "'--offsets' needs a format with a column or member for them: tsv, json or jsonl";
    } else if (!settings.raw) {
      conflict = "'--offsets' places every word where it stands: it goes with '--raw'";
    }
  }
  if (conflict != nullptr) std::fprintf(stderr, "%s: %s\n", kProgram, conflict);
  return conflict == nullptr;
}

}  // namespace

// Options take effect from left to right: a repeated single-valued option overrides the earlier
// one, while --user-dict accumulates. -h and -V return at once, so what follows them is not looked
// at and the combination is not checked, but an error before them still wins.
command_t ParseCommandLine(int argc, char **argv) {
  // getopt_long prefixes its messages with argv[0]; a private copy of the
  // vector lets them say "cwseg:" whatever path the program was run by.
  std::string program = kProgram;
  // Only the pointers are copied; the strings remain those of `argv`. getopt_long may reorder the
  // vector it is given, and that too happens in the copy.
  std::vector<char *> args(argv, argv + argc);
  // Makes sure there is an element for the program name to go into; argc becomes 1 in that case.
  if (args.empty()) args.push_back(nullptr);  // run with no argv[0] at all
  args[0] = program.data();
  // Taken before the terminating null is added, so that argc does not count it: `cwseg -r a.txt`
  // gives argc 3 and four elements.
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);

  command_t command;
  settings_t &settings = command.settings;
  // Set before the loop so that -j can replace it.
  settings.jobs = configkit::AvailableProcessors();
  bool delimiter_given = false;
  // optind is global and keeps its place from an earlier scan; 1 starts after the program name.
  optind = 1;
  int opt;
  // A colon marks a short option that takes an argument. The letters must agree with the last
  // column of kLongOptions and with the cases below.
  while ((opt = getopt_long(argc, args.data(), "rlf:F:d:j:c:hV", kLongOptions, nullptr)) != -1) {
    switch (opt) {
      case 'r':
        settings.raw = true;
        break;
      case 'l':
        settings.lines = true;
        break;
      case 'f':
        if (!Lookup("from", optarg, kEncodings, settings.from, true)) return UsageError();
        break;
      case 'F':
        if (!Lookup("format", optarg, kFormats, settings.format)) return UsageError();
        break;
      case 'd':
        settings.delimiter = optarg;
        delimiter_given = true;
        break;
      case kTotal:
        settings.total = true;
        break;
      case kOffsets:
        settings.offsets = true;
        break;
      case 'j':
        if (!ParseJobs(optarg, settings.jobs)) return UsageError();
        break;
      case kProgress:
        settings.progress = progress_mode::always;
        break;
      case kNoProgress:
        settings.progress = progress_mode::never;
        break;
      case 'c':
        // An empty `config_dir` means "not given" further down, so an empty argument let through
        // here would silently select the default configuration.
        if (*optarg == '\0') {
          std::fprintf(stderr, "%s: '--config' needs a directory\n", kProgram);
          return UsageError();
        }
        settings.config_dir = configkit::AsDirectory(optarg);
        break;
      case kClrDigit:
        settings.filters.clr_digit = 1;
        break;
      case kClrAlpha:
        settings.filters.clr_alpha = 1;
        break;
      case kClrAlnum:
        settings.filters.clr_alnum = 1;
        break;
      case kReplaceInvalid:
        settings.replace_invalid = true;
        break;
      case kUserDict:
        settings.user_dicts.emplace_back(optarg);
        break;
      case kMakeConfig:
        // Refused for a similar reason: an empty `make_config` reads as the option not having been
        // given.
        if (*optarg == '\0') {
          std::fprintf(stderr, "%s: '--make-config' needs a directory\n", kProgram);
          return UsageError();
        }
        settings.make_config = optarg;
        break;
      case kCompileLexicon:
        settings.compile_lexicon = true;
        // optarg is null when no `=FILE` follows, and `lexicon_file` then keeps its initial value.
        if (optarg != nullptr) settings.lexicon_file = optarg;
        break;
      case kForce:
        settings.force = true;
        break;
      case 'h':
        command.action = action_t::help;
        return command;
      case 'V':
        // The engine named is the one of the configuration given so far.
        command.action = action_t::version;
        // `cwseg -c DIR -V` uses DIR, while `cwseg -V -c DIR` returns before -c is seen and uses
        // the default.
        if (settings.config_dir.empty()) {
          settings.config_dir = DefaultConfigDir(settings.config_not_found_in);
        }
        return command;
      default:
        return UsageError();  // getopt_long has said what is wrong
    }
  }
  // Runs after the whole scan, so the order of the options does not matter. It can also change the
  // settings, for the words format.
  if (!Consistent(settings, delimiter_given)) return UsageError();
  // By default getopt_long has moved the operands behind the options: `cwseg a.txt -r b.txt`
  // leaves optind at 2 and both names after it. The range ends at argc rather than at end(), which
  // would take in the terminating null.
  settings.files.assign(args.begin() + optind, args.begin() + argc);
  // This and the next check must precede the default "-" below, or every run without a FILE would
  // look as if one had been named.
  if (!settings.make_config.empty() && !settings.files.empty()) {
    std::fprintf(stderr, "%s: '--make-config' segments no FILE\n", kProgram);
    return UsageError();
  }
  if (settings.compile_lexicon &&
      (!settings.files.empty() || !settings.make_config.empty() || !settings.user_dicts.empty())) {
    std::fprintf(stderr, "%s: '--compile-lexicon' takes only --config\n", kProgram);
    return UsageError();
  }
  if (settings.files.empty()) settings.files.emplace_back("-");
  // The search for a default runs only when no -c was given; if it finds nothing,
  // `config_not_found_in` receives the places tried.
  if (settings.config_dir.empty()) {
    settings.config_dir = DefaultConfigDir(settings.config_not_found_in);
  }
  return command;
}

// The text is a printf format with a single %s, so a literal percent sign added to it must be
// written %%. Names and defaults quoted here are not derived from the tables above and have to be
// kept in step by hand.
void PrintHelp() {
  std::printf(
      "Usage: %s [OPTION]... [FILE]...\n"
      "Split Chinese text into words and print how often each word occurs, or,\n"
      "with --raw, every word in text order, or, with --format words, the text\n"
      "back with its words set apart.\n"
      "\n"
      "Each FILE is one piece of text.  With no FILE, or when FILE is -, read\n"
      "standard input.\n"
      "\n"
      "  -r, --raw              print every word in text order, not the frequencies\n"
      "  -l, --lines            segment every line as a piece of its own; lines are\n"
      "                           read, segmented and written a batch at a time, so\n"
      "                           words come out as lines come in\n"
      "  -f, --from=ENCODING    input encoding: auto, utf-8, utf-16 (the byte-order\n"
      "                           mark says which), utf-16le, utf-16be, gb18030\n"
      "                           (also gbk, gb2312) or big5 (also cp950); case,\n"
      "                           '-' and '_' do not matter (default auto: a\n"
      "                           byte-order mark decides, else UTF-8)\n"
      "  -F, --format=FORMAT    output format: text, tsv, json, jsonl (one JSON\n"
      "                           object a line, per piece) or words (every input\n"
      "                           line back, its words joined by the delimiter;\n"
      "                           implies --lines and --raw) (default text)\n"
      "  -d, --delimiter=STR    put STR between the words of --format words\n"
      "                           (default one space)\n"
      "      --total            print one frequency table summed over all pieces\n"
      "                           of all FILEs instead of one table per piece\n"
      "      --offsets          with --raw and --format tsv, json or jsonl: give\n"
      "                           each word's start and end, byte offsets into the\n"
      "                           input as read (its own bytes, whatever --from\n"
      "                           decoded), from the start of the input also with\n"
      "                           --lines\n"
      "  -j, --jobs=N           segment on N threads, 0 for one per processor\n"
      "                           (default: one per processor); the output is the\n"
      "                           same whatever N is\n"
      "  -c, --config=DIR       load friso.ini from DIR (default: the installed\n"
      "                           configuration, or the build tree's one when\n"
      "                           cwseg runs from its build tree)\n"
      "      --clr-digit        drop words made only of digits and dots\n"
      "      --clr-alpha        drop words made only of letters\n"
      "      --clr-alnum        drop words made only of letters, digits and dots\n"
      "      --replace-invalid  segment ill-formed text with U+FFFD in place of each\n"
      "                           ill-formed sequence instead of refusing it\n"
      "      --user-dict=FILE   add the words of FILE (UTF-8, one word a line; '#'\n"
      "                           starts a comment line); may be repeated\n"
      "      --make-config=DIR  write to DIR a configuration for kavri_cwseg_init:\n"
      "                           the configuration in use plus the --user-dict\n"
      "                           words; segment nothing\n"
      "      --force            let --make-config replace an existing DIR\n"
      "      --compile-lexicon[=FILE]  write the compiled lexicon of the\n"
      "                           configuration in use to FILE (default: beside\n"
      "                           its friso.ini, where the library looks for it;\n"
      "                           --make-config writes one too); segment nothing\n"
      "      --progress         draw a progress line on standard error, even when\n"
      "                           it is not a terminal\n"
      "      --no-progress      draw none (default: draw one on a terminal once a\n"
      "                           run takes more than a second)\n"
      "  -h, --help             display this help and exit\n"
      "  -V, --version          output version information and exit\n"
      "\n"
      "A byte-order mark is not text: it chooses the encoding and is dropped.\n"
      "Ill-formed text is refused, with its line and byte offset, unless\n"
      "--replace-invalid is given.  Output is always UTF-8.  The frequency table\n"
      "is sorted by frequency, most frequent first, then by the bytes of the\n"
      "word.  Empty input is skipped with a warning.\n"
      "\n"
      "Exit status is 0 when every input was segmented, also when no word came\n"
      "out of it; 1 when the configuration or an input could not be used (not\n"
      "readable, ill-formed, a contradicting byte-order mark, an encoding that\n"
      "this system cannot decode), no input held any text, or the output could\n"
      "not be written; 2 on a usage error.\n",
      kProgram);
}

// `engine` is supplied by the caller and printed as it stands on the last line.
void PrintVersion(const std::string &engine) {
  std::printf("%s (kavri-cwseg) %s\n", kProgram, CWSEG_VERSION);
  const char *gb18030 = LegacyDecoder(legacy_encoding::gb18030);
  const char *big5 = LegacyDecoder(legacy_encoding::big5);
  std::printf("Word segmentation by friso %s; UTF-16 conversion by kavri-charconv;\n",
              CWSEG_FRISO_VERSION);
  // Compares the text, not the pointers. The ICU build names one decoder for both encodings and
  // gets one line; the Windows build names a code page for each and gets two.
  if (std::strcmp(gb18030, big5) == 0) {
    std::printf("GB18030 and Big5 decoding by %s.\n", gb18030);
  } else {
    std::printf("GB18030 decoding by %s;\nBig5 decoding by %s.\n", gb18030, big5);
  }
  std::printf("engine: %s\n", engine.c_str());
}

// Returns a directory even when none of the candidates holds a configuration. The caller can tell
// by `not_found_in`, which is filled in that case and left untouched otherwise.
std::string DefaultConfigDir(std::vector<std::string> &not_found_in) {
  // The executable's directory is found at run time, while the four macros are fixed when the
  // program is built.
  const std::vector<std::string> candidates = configkit::DefaultConfigCandidates(
      ExecutableDir(),
      {CWSEG_BUILD_BINDIR, CWSEG_CONF_BUILD_DIR, CWSEG_CONF_INSTALL_DIR, CWSEG_CONF_FROM_BINDIR});
  const std::string dir = configkit::FirstConfigDir(candidates);
  if (!configkit::HasConfig(dir)) not_found_in = candidates;
  return dir;
}

}  // namespace cwseg
