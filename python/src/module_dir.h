// Where the module's own file is, to find the configuration installed with
// it.  One implementation per platform (module_dir_posix.cpp).
#ifndef PYCWSEG_MODULE_DIR_H
#define PYCWSEG_MODULE_DIR_H

#include <filesystem>

namespace pycwseg {

// The folder of the shared object that holds this code; empty when it
// cannot be found.
std::filesystem::path ModuleDir();

}  // namespace pycwseg

#endif  // PYCWSEG_MODULE_DIR_H
