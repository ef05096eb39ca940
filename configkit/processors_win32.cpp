// Processor count on Windows: the processors of every group, which the
// standard library's count leaves out beyond the first 64.
#include <windows.h>

#include "processors.h"

namespace configkit {

unsigned AvailableProcessors() {
  const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace configkit
