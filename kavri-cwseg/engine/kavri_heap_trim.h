// Hands the heap's free pages back to the system after a reload has freed
// an old engine: its tens of megabytes would otherwise stay resident, and a
// long-running host would carry the high-water mark of two engines (the old
// one and the new one being built) for ever.  The build chooses the
// implementation: kavri_heap_trim_posix.cpp asks glibc's allocator
// (malloc_trim), kavri_heap_trim_win32.cpp does nothing (the C runtime's
// heap returns large blocks to the system itself).
#ifndef KAVRI_HEAP_TRIM_H
#define KAVRI_HEAP_TRIM_H

void kavri_heap_trim() noexcept;

#endif  // KAVRI_HEAP_TRIM_H
