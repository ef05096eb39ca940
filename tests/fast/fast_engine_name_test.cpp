// kavri_cwseg_engine_name for the configuration in argv[1]: must be argv[2].
// Also its refusals of NULL arguments.  One process per configuration.
#include <cstdio>
#include <cstring>

#include "kavri_cwseg.h"

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  kavri_cwseg_handle_t *handle = nullptr;
  if (kavri_cwseg_init(argv[1], nullptr, &handle) != 0) {
    std::printf("kavri_cwseg_init failed for %s\n", argv[1]);
    return 1;
  }
  int failures = 0;
  const char *name = "unchanged";
  if (kavri_cwseg_engine_name(nullptr, &name) != -1 || std::strcmp(name, "unchanged") != 0) {
    std::printf("a NULL handle is not refused\n");
    ++failures;
  }
  if (kavri_cwseg_engine_name(handle, nullptr) != -1) {
    std::printf("a NULL name is not refused\n");
    ++failures;
  }
  if (kavri_cwseg_engine_name(handle, &name) != 0 || std::strcmp(name, argv[2]) != 0) {
    std::printf("engine \"%s\", expected \"%s\"\n", name, argv[2]);
    ++failures;
  }
  kavri_cwseg_destroy(&handle);
  return failures == 0 ? 0 : 1;
}
