// Whether a stream is shown to a person: the progress line is drawn only on
// a terminal unless asked for.  One implementation file per platform.
#ifndef CWSEG_TERMINAL_H
#define CWSEG_TERMINAL_H

#include <cstdio>

namespace cwseg {

// True when `stream` writes to a terminal (a console on Windows).
bool IsTerminal(std::FILE *stream);

}  // namespace cwseg

#endif  // CWSEG_TERMINAL_H
