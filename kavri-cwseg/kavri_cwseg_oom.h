// The library's one report of an exhausted heap.
#ifndef KAVRI_CWSEG_OOM_H
#define KAVRI_CWSEG_OOM_H

namespace kavri {

// Unit paths that the out-of-memory report names.
inline constexpr const char kUnitExports[] = "kavri-cwseg\\kavri_cwseg";
inline constexpr const char kUnitAlgimpl[] = "kavri-cwseg\\kavri_cwseg_algimpl";
inline constexpr const char kUnitFast[] = "kavri-cwseg\\fast\\kavri_cwseg_fast";

// Writes "out of memory in <unit:function:line>" to standard error and ends
// the process with exit status 1.  It never returns to the host.
[[noreturn]] void ReportOutOfMemory(const char *unit, const char *function, int line);

}  // namespace kavri

#endif  // KAVRI_CWSEG_OOM_H
