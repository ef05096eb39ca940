// The configuration files that friso reads, checked against friso's fixed
// stack buffers before friso reads them.  friso 1.6.4 reads every line of
// friso.ini, friso.lex.ini and the lexicon files that it lists into such a
// buffer without a bound, and copies keys and fields into smaller ones; a
// line that does not fit smashes its stack.  Internal to the friso engine.
#ifndef KAVRI_FRISO_LIMITS_H
#define KAVRI_FRISO_LIMITS_H

#include <cstddef>

// friso.ini: a line into 256 bytes, a key into 128, friso.lex_dir into 160
// (with, when absolute, a '/' and a NUL after it).
inline constexpr size_t kFrisoIniLineBytes = 255;
inline constexpr size_t kFrisoIniKeyBytes = 127;
inline constexpr size_t kFrisoLexDirBytes = 158;
// friso.lex.ini: a line into 1024 bytes, a section's or a file's name into 30.
inline constexpr size_t kFrisoLexIniLineBytes = 1023;
inline constexpr size_t kFrisoLexIniKeyBytes = 29;
// A lexicon file: a line into 1024 bytes, and (but in stopword lists) each of
// the first three '/'-separated fields (word, synonyms, frequency) into 512.
inline constexpr size_t kFrisoLexiconLineBytes = 1023;
inline constexpr size_t kFrisoLexiconFieldBytes = 511;

// Whether friso can read the friso.ini at `ini_path` (friso's form of the
// path) and every file that it goes on to read, as friso finds them: its
// friso.lex.ini in the lexicon folder and each lexicon file listed under a
// section that friso knows.  A file that cannot be opened passes: friso
// skips it, or refuses the configuration itself.
bool kavri_friso_config_fits(const char *ini_path);

#endif  // KAVRI_FRISO_LIMITS_H
