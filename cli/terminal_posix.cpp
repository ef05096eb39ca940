// Terminal detection on POSIX systems.
#include <unistd.h>

#include "terminal.h"

namespace cwseg {

bool IsTerminal(std::FILE *stream) { return isatty(fileno(stream)) == 1; }

}  // namespace cwseg
