// The path of friso.ini in the form that friso reads.  friso finds the
// folder of friso.ini, to which it joins a relative lex_dir, by the last '/'
// of the path; a Windows host may well write '\'.  The build chooses the
// implementation: kavri_friso_path_win32.cpp turns every '\' into '/' (which
// Windows' file calls take as well), kavri_friso_path_posix.cpp leaves the
// path alone ('\' is an ordinary character of a POSIX name).
#ifndef KAVRI_FRISO_PATH_H
#define KAVRI_FRISO_PATH_H

// Rewrites the NUL-terminated `path`, the library's own copy, in place; the
// length does not change.  On Windows the path is in the ANSI code page,
// whose double-byte characters may end in the byte of '\': those stay.
void kavri_friso_path_separators(char *path) noexcept;

// Whether friso takes `lex_dir`, friso.ini's value, as relative to the folder
// of friso.ini: on POSIX unless it starts with '/', on Windows unless its
// second character is ':' (friso's own tests).
bool kavri_friso_lex_dir_is_relative(const char *lex_dir) noexcept;

#endif  // KAVRI_FRISO_PATH_H
