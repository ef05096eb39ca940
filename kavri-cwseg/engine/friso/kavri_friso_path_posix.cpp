// A POSIX path is friso's form already: '/' is its only separator.
#include "kavri_friso_path.h"

void kavri_friso_path_separators(char * /*path*/) noexcept {}

bool kavri_friso_lex_dir_is_relative(const char *lex_dir) noexcept { return lex_dir[0] != '/'; }
