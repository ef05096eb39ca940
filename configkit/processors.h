// How many threads segment at once by default, for every program that
// segments on threads of its own.  One implementation file per
// platform.
#ifndef KAVRI_CONFIGKIT_PROCESSORS_H
#define KAVRI_CONFIGKIT_PROCESSORS_H

namespace configkit {

// The number of processors that this process may run on: the online ones,
// fewer when the process is bound to some of them (taskset, a container's
// CPU set).  At least 1.
unsigned AvailableProcessors();

}  // namespace configkit

#endif  // KAVRI_CONFIGKIT_PROCESSORS_H
