// How many threads segment at once by default.  One implementation file per
// platform.
#ifndef CWSEG_PROCESSORS_H
#define CWSEG_PROCESSORS_H

namespace cwseg {

// The number of processors that this process may run on: the online ones,
// fewer when the process is bound to some of them (taskset, a container's
// CPU set).  At least 1.
unsigned AvailableProcessors();

}  // namespace cwseg

#endif  // CWSEG_PROCESSORS_H
