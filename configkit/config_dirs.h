// Configuration directories as kavri_cwseg_init takes them, and the choice
// of a default one among the places a program looks.
#ifndef KAVRI_CONFIGKIT_CONFIG_DIRS_H
#define KAVRI_CONFIGKIT_CONFIG_DIRS_H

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

}  // namespace configkit

#endif  // KAVRI_CONFIGKIT_CONFIG_DIRS_H
