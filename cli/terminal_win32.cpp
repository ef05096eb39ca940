// Terminal detection on Windows: a console has a console mode, which a
// pipe, a file and the NUL device (a character device to _isatty) have not.
#include <windows.h>

#include <io.h>

#include "terminal.h"

namespace cwseg {

bool IsTerminal(std::FILE *stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace cwseg
