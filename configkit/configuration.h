// friso configuration directories: where a friso.ini's lexicon is, why a
// configuration did not load, and writing a configuration that adds the
// user's words to another one.
#ifndef KAVRI_CONFIGKIT_CONFIGURATION_H
#define KAVRI_CONFIGKIT_CONFIGURATION_H

#include <string>
#include <vector>

#include "user_dict.h"

namespace configkit {

// Why kavri_cwseg_init refused `conf_dir`, the directory string it was
// given, in the order in which the library and friso find out: the path is
// longer than the library takes; there is no friso.ini there (the message
// names the file); it cannot be read; it sets no friso.lex_dir; the folder
// and a relative lex_dir are too long for friso's buffer (with the lengths
// and the limit); friso.lex.ini or a lexicon file holds a line that friso's
// buffers cannot take (the file, the line, its length and the limit); or its
// lexicon did not load, with the lex_dir and the folder that friso tried.
std::string LoadFailure(const std::string &conf_dir);

// The lexicon folder that friso reads for conf_dir's friso.ini: its
// friso.lex_dir, joined to conf_dir when relative, as friso joins it
// (friso_ini.h).  Empty when the ini cannot be read or names no lex_dir.
std::string LexiconDirOf(const std::string &conf_dir);

// Writes to `target` a complete configuration: base_dir's friso.ini with
// friso.lex_dir = dict/ and friso.max_len and friso.mix_len raised to what
// the longest user words need, and dict/ with base_dir's lexicon files plus
// user-*.lex files holding `words`, listed in dict/friso.lex.ini.  The
// directory is made beside `target` and renamed into place, so a failure
// leaves nothing half-written; an existing `target` is replaced only when
// `replace` is set.  False with `error` set on failure.
bool MakeConfig(const std::string &base_dir, const std::vector<user_word_t> &words,
                const std::string &target, bool replace, std::string &error);

// A new, empty directory under the system's temporary directory, removed
// with everything in it when the owner goes.  Path() is empty when none
// could be made.
class temp_dir_t {
 public:
  temp_dir_t();
  temp_dir_t(const temp_dir_t &) = delete;
  temp_dir_t &operator=(const temp_dir_t &) = delete;
  ~temp_dir_t();

  const std::string &Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace configkit

#endif  // KAVRI_CONFIGKIT_CONFIGURATION_H
