// Windows paths with '\', '/' or both, made '/' throughout.
#include <windows.h>

#include "kavri_friso_path.h"

void kavri_friso_path_separators(char *path) noexcept {
  for (char *p = path; *p != '\0'; ++p) {
    // The second byte of a double-byte character (0x40 and up in every
    // code page that has them) may be 0x5C: skip the character whole.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') {
      ++p;
    } else if (*p == '\\') {
      *p = '/';
    }
  }
}

bool kavri_friso_lex_dir_is_relative(const char *lex_dir) noexcept {
  return lex_dir[0] == '\0' || lex_dir[1] != ':';
}
