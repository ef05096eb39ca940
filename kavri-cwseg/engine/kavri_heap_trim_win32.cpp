// msvcrt's heap gives large free blocks back to the system on its own.
#include "engine/kavri_heap_trim.h"

void kavri_heap_trim() noexcept {}
