// The command line of cwseg: what the user asked for, and where the default
// configuration is.
#ifndef CWSEG_OPTIONS_H
#define CWSEG_OPTIONS_H

#include <string>
#include <vector>

#include "kavri_cwseg.h"

namespace cwseg {

// utf16: the byte-order mark decides the byte order and must be there.
enum class input_encoding { auto_detect, utf8, utf16, utf16le, utf16be, gb18030, big5 };
// words: the text back, one line per input line, its words delimited.
// jsonl: one JSON object a line, per piece.
enum class output_format { text, tsv, json, jsonl, words };
enum class progress_mode { automatic, always, never };

struct settings_t {
  bool raw = false;              // every word in order instead of frequencies
  bool lines = false;            // every line is a piece of its own
  bool replace_invalid = false;  // segment ill-formed text with U+FFFD
  bool total = false;            // one frequency table for all pieces
  bool offsets = false;          // raw words with their byte offsets in the input
  input_encoding from = input_encoding::auto_detect;
  output_format format = output_format::text;
  std::string delimiter = " ";  // between the words of --format words
  unsigned jobs = 1;            // segmenting threads; at least 1 after parsing
  progress_mode progress = progress_mode::automatic;
  kavri_cwseg_options_t filters{};
  std::string config_dir;               // ends with '/'; never empty after parsing
  std::vector<std::string> files;       // "-" is standard input; never empty
  std::vector<std::string> user_dicts;  // user lexicon files, in order
  std::string make_config;              // write a configuration here instead
  bool force = false;                   // make_config may replace a directory
  bool compile_lexicon = false;         // write config_dir's compiled lexicon instead
  std::string lexicon_file;             // there; empty: beside its friso.ini
  // Without --config, when none of the default places holds a friso.ini:
  // those places.
  std::vector<std::string> config_not_found_in;
};

enum class action_t { run, help, version, usage_error };

struct command_t {
  action_t action = action_t::run;
  settings_t settings;
};

// Reads argv.  A usage error has already been reported on standard error
// when this returns.
command_t ParseCommandLine(int argc, char **argv);

void PrintHelp();
// The version text; `engine` names the library's segmentation engine for
// the configuration in use, or says why there is none.
void PrintVersion(const std::string &engine);

// The configuration directory used when --config is not given: the build
// tree's for a cwseg that runs from the build tree, else the one beside the
// program's folder, then the installed one.  When none of them holds a
// friso.ini, `not_found_in` lists the places looked at.
std::string DefaultConfigDir(std::vector<std::string> &not_found_in);

}  // namespace cwseg

#endif  // CWSEG_OPTIONS_H
