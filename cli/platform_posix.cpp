// cwseg's platform layer on POSIX: arguments and names are bytes already.
#include "platform.h"

#include <system_error>

int main(int argc, char **argv) { return cwseg::Main(std::vector<std::string>(argv, argv + argc)); }

namespace cwseg {

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::string LibraryPath(const std::string &utf8_dir) { return utf8_dir; }

}  // namespace cwseg
