// glibc keeps freed memory in its arenas; malloc_trim returns what it can.
#include <malloc.h>

#include "engine/kavri_heap_trim.h"

void kavri_heap_trim() noexcept { malloc_trim(0); }
