// friso's reading of friso.ini, restated.
#include "friso_ini.h"

#include <algorithm>
#include <filesystem>

namespace configkit {
namespace {

namespace fs = std::filesystem;

constexpr char kLexDirKey[] = "friso.lex_dir";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// '/' everywhere; on Windows '\' too, which the library makes '/' before
// friso sees the path.
bool IsSeparator(char c) { return c == '/' || c == fs::path::preferred_separator; }

// friso's test for an absolute lex_dir: a leading '/' on POSIX, a drive
// letter on Windows.
bool IsAbsolute(const std::string &lex_dir) {
  const fs::path path(lex_dir);
  return path.is_absolute() || path.has_root_name();
}

}  // namespace

std::optional<std::string> FrisoLexDir(const std::vector<std::string> &lines) {
  for (const std::string &line : lines) {
    if (line.empty() || line[0] == '#' || IsBlank(line[0])) continue;
    size_t i = 0;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '=') ++i;
    if (line.compare(0, i, kLexDirKey) != 0) continue;
    size_t start = line.find('=', i);
    start = start == std::string::npos ? line.size() : start + 1;
    while (start < line.size() && IsBlank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > start) return line.substr(start, end - start);  // an empty one is passed over
  }
  return std::nullopt;
}

size_t FrisoFolderLength(const std::string &ini_path) {
  for (size_t i = ini_path.size(); i > 0; --i) {
    if (IsSeparator(ini_path[i - 1])) return i;
  }
  return 0;
}

bool FrisoJoins(const std::string &ini_path, const std::string &lex_dir) {
  return !IsAbsolute(lex_dir) && FrisoFolderLength(ini_path) != 0;
}

std::string FrisoLexiconDir(const std::string &ini_path, const std::string &lex_dir) {
  std::string dir;
  if (FrisoJoins(ini_path, lex_dir)) {
    dir = ini_path.substr(0, FrisoFolderLength(ini_path)) +
          lex_dir.substr(0, lex_dir.empty() ? 0 : lex_dir.size() - 1);
  } else {
    dir = lex_dir;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string BeyondFrisoBuffers(const std::vector<std::string> &lines) {
  constexpr size_t kLineBytes = 255, kKeyBytes = 127, kLexDirBytes = 158;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (line.size() > kLineBytes) {
      return where + std::to_string(line.size()) + " bytes, and friso reads at most " +
             std::to_string(kLineBytes) + " a line";
    }
    if (line.empty() || line[0] == '#' || line[0] == ' ' || line[0] == '\t') continue;
    const size_t key = std::min(line.find_first_of(" \t="), line.size());
    if (key > kKeyBytes) {
      return where + "a key of " + std::to_string(key) + " bytes, and friso takes at most " +
             std::to_string(kKeyBytes);
    }
    const std::optional<std::string> lex_dir = FrisoLexDir({line});
    if (lex_dir && lex_dir->size() > kLexDirBytes) {
      return where + "a friso.lex_dir of " + std::to_string(lex_dir->size()) +
             " bytes, and friso takes at most " + std::to_string(kLexDirBytes);
    }
  }
  return "";
}

}  // namespace configkit
