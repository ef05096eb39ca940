/*
 * Reports an exhausted heap on stderr, then exits, running atexit handlers and static destructors.
 */
#include "kavri_cwseg_oom.h"

#include <cstdio>
#include <cstdlib>

namespace kavri {

void ReportOutOfMemory(const char *unit, const char *function, int line) {
  std::fprintf(stderr, "out of memory in <%s:%s:%d>\n", unit, function, line);
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace kavri
