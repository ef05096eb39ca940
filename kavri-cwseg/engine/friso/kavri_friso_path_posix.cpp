// A POSIX path is friso's form already: '/' is its only separator.
#include "kavri_friso_path.h"

void kavri_friso_path_separators(char * /*path*/) noexcept {}

bool kavri_friso_path_is_absolute(const char *dir) noexcept { return dir[0] == '/'; }
