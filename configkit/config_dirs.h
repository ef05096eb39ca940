// Configuration directories as kavri_cwseg_init takes them, and the choice
// of a default one among the places a program looks.
#ifndef KAVRI_CONFIGKIT_CONFIG_DIRS_H
#define KAVRI_CONFIGKIT_CONFIG_DIRS_H

#include <filesystem>
#include <string>
#include <vector>

namespace configkit {

// `dir` with '/' separators and a trailing '/'.  The library appends
// "friso.ini" to the directory as it stands, and friso finds the folder of
// friso.ini, to which a relative lexicon path is joined, by its last '/'
// (on Windows backslashes are turned into '/').
std::string AsDirectory(const std::string &dir);

// Whether `dir` (as AsDirectory makes it) holds a friso.ini file.
bool HasConfig(const std::string &dir);

// The first of `candidates` that holds a friso.ini, or the first of them
// when none does, so that the load then fails and names it.  `candidates`
// is not empty.
std::string FirstConfigDir(const std::vector<std::string> &candidates);

// Where a program's default configuration may be, as its build names them:
// the program's folder in the build tree and the build's configuration; the
// installed configuration, and the way to it from the installed program's
// folder (relative, ending with '/').
struct default_places_t {
  const char *build_program_dir;
  const char *build_conf_dir;
  const char *install_conf_dir;
  const char *conf_from_program_dir;
};

// The places to look, in order, for a program in `program_dir` (empty when
// unknown): in the build tree the build's configuration first; elsewhere
// the one found from the program's own folder first, since an installed
// tree may have been moved or installed with --prefix, then the configured
// one.
std::vector<std::string> DefaultConfigCandidates(const std::filesystem::path &program_dir,
                                                 const default_places_t &places);

// What to say when none of `candidates`, the places where a program looked
// for its default configuration, holds a friso.ini: each of them.
std::string NotFoundIn(const std::vector<std::string> &candidates);

// `dir` in the form it was written, with a separator at its end when it has
// none: the last one that it uses ('\' is one on Windows only), else '/'.
// A directory said back to the user, to pass to kavri_cwseg_init.
std::string WithTrailingSeparator(const std::string &dir);

}  // namespace configkit

#endif  // KAVRI_CONFIGKIT_CONFIG_DIRS_H
