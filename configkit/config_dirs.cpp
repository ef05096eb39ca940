// Configuration directories.
#include "config_dirs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace configkit {

namespace fs = std::filesystem;

std::string AsDirectory(const std::string &dir) {
  std::string generic = fs::u8path(dir).generic_u8string();
  // The trailing '/' matters because callers build file names by plain joining: HasConfig on
  // "conf" would look for "conffriso.ini".
  if (generic.empty() || generic.back() != '/') generic += '/';
  return generic;
}

bool HasConfig(const std::string &dir) {
  std::error_code ec;
  // With `ec` given, a missing or unreachable path gives false instead of an exception.
  return fs::is_regular_file(fs::u8path(dir + "friso.ini"), ec);
}

std::vector<std::string> DefaultConfigCandidates(const fs::path &program_dir,
                                                 const default_places_t &places) {
  std::error_code ec;
  // equivalent() compares the directories themselves, not their spelling, so a link to the build
  // folder matches too. When the build folder is gone it sets `ec`, gives false, and the search
  // goes on as for an installed program.
  if (!program_dir.empty() && fs::equivalent(program_dir, places.build_program_dir, ec)) {
    return {places.build_conf_dir, places.install_conf_dir};
  }
  std::vector<std::string> candidates;
  if (!program_dir.empty()) {
    // Normalizing folds the way back up: "/opt/bin" with "../etc/cwseg/" gives "/opt/etc/cwseg/".
    candidates.push_back(
        AsDirectory((program_dir / places.conf_from_program_dir).lexically_normal().u8string()));
  }
  candidates.push_back(places.install_conf_dir);
  return candidates;
}

std::string FirstConfigDir(const std::vector<std::string> &candidates) {
  for (const std::string &dir : candidates) {
    if (HasConfig(dir)) return dir;
  }
  return candidates.front();
}

std::string NotFoundIn(const std::vector<std::string> &candidates) {
  std::string message = "no configuration found: no friso.ini in ";
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Two places read "a or in b", three read "a, b or in c".
    if (i > 0) message += i + 1 == candidates.size() ? " or in " : ", ";
    message += candidates[i];
  }
  return message;
}

std::string WithTrailingSeparator(const std::string &dir) {
  const auto is_separator = [](char c) { return c == '/' || c == fs::path::preferred_separator; };
  if (!dir.empty() && is_separator(dir.back())) return dir;
  const auto last = std::find_if(dir.rbegin(), dir.rend(), is_separator);
  return dir + (last == dir.rend() ? '/' : *last);
}

}  // namespace configkit
