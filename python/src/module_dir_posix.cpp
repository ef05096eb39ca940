// The module's folder from the dynamic linker: the object that holds the
// address of a function of this file.
#include <dlfcn.h>

#include "module_dir.h"

namespace pycwseg {

std::filesystem::path ModuleDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&ModuleDir), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::filesystem::path() : file.parent_path();
}

}  // namespace pycwseg
