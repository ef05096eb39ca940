// friso.ini as friso reads it (friso_init_from_ifile of friso 1.6.4): which
// friso.lex_dir it takes, where it then looks for the lexicon, and what does
// not fit its buffers.  What configkit says about a configuration follows
// these rules, not a reading of its own.
#ifndef KAVRI_CONFIGKIT_FRISO_INI_H
#define KAVRI_CONFIGKIT_FRISO_INI_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace configkit {

// friso joins the folder of friso.ini and a relative lex_dir in a buffer of
// this many bytes, and refuses the configuration when the two together
// come to more than one byte less.
constexpr size_t kFrisoLexPathBuffer = 160;

// The library's own path buffer: the directory, "friso.ini" and the NUL in
// 1024 bytes.
constexpr size_t kLibraryMaxDirBytes = 1014;

// What in `lines` (friso.ini read without taking off CRs) the library
// refuses before friso reads it, since it would overrun friso's buffers: a
// line of more than 255 bytes, a key of more than 127, a friso.lex_dir of
// more than 158.  "line N: ..." for the first such line, or empty.
std::string BeyondFrisoBuffers(const std::vector<std::string> &lines);

// What in the lexicon folder `lexicon_dir` (ending with '/') the library
// refuses before friso reads it, as friso_dic_load_from_ifile and
// friso_dic_load read it: in friso.lex.ini a line of more than 1023 bytes or a
// section's or file's name of more than 29; in each lexicon file listed under
// a section that friso knows, a line of more than 1023 bytes or (but in
// stopword lists) a word, synonyms or frequency field of more than 511.
// "FILE, line N: ..." for the first such line, or empty.  Files that cannot
// be read pass: friso skips them.
std::string BeyondLexiconBuffers(const std::string &lexicon_dir);

// The value of the first friso.lex_dir line among `lines` (read without
// taking off CRs) that gives one, as friso takes it: lines that begin with
// '#', a blank or a tab are comments; the value starts after the '=' and
// its blanks and ends at the next blank or tab, so a CR stays in it.
std::optional<std::string> FrisoLexDir(const std::vector<std::string> &lines);

// The bytes of `ini_path` up to and with its last separator, which friso
// takes for the folder of friso.ini; 0 when it has none.
size_t FrisoFolderLength(const std::string &ini_path);

// Whether friso joins `lex_dir` to the folder of the ini at `ini_path`:
// when lex_dir is relative and the path names a folder.
bool FrisoJoins(const std::string &ini_path, const std::string &lex_dir);

// The lexicon folder that friso reads for `lex_dir`: joined to the folder
// when FrisoJoins, and ending with '/'.  friso copies a joined lex_dir
// without its last byte and then adds '/': "dict/" stays "dict/", "dict"
// becomes "dic/".
std::string FrisoLexiconDir(const std::string &ini_path, const std::string &lex_dir);

}  // namespace configkit

#endif  // KAVRI_CONFIGKIT_FRISO_INI_H
