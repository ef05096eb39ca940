// Configuration directories.
#include "config_dirs.h"

#include <filesystem>
#include <system_error>

namespace configkit {

namespace fs = std::filesystem;

std::string AsDirectory(const std::string &dir) {
  std::string generic = fs::u8path(dir).generic_u8string();
  if (generic.empty() || generic.back() != '/') generic += '/';
  return generic;
}

bool HasConfig(const std::string &dir) {
  std::error_code ec;
  return fs::is_regular_file(fs::u8path(dir + "friso.ini"), ec);
}

std::string FirstConfigDir(const std::vector<std::string> &candidates) {
  for (const std::string &dir : candidates) {
    if (HasConfig(dir)) return dir;
  }
  return candidates.front();
}

}  // namespace configkit
