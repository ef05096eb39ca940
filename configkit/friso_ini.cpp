// friso's reading of friso.ini, restated.
#include "friso_ini.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace configkit {
namespace {

namespace fs = std::filesystem;

constexpr char kLexDirKey[] = "friso.lex_dir";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The greatest lengths that still pass: a line of 1023 bytes is accepted and one of 1024 is
// reported.
constexpr size_t kLexLineBytes = 1023, kLexNameBytes = 29, kLexFieldBytes = 511;
// A header with a name not in this list opens no section in BeyondLexiconBuffers, so the files
// listed under it are not checked.
constexpr const char *kLexSections[] = {
    "__LEX_CJK_WORDS__", "__LEX_CJK_UNITS__", "__LEX_ECM_WORDS__",   "__LEX_CEM_WORDS__",
    "__LEX_CN_LNAME__",  "__LEX_CN_SNAME__",  "__LEX_CN_DNAME1__",   "__LEX_CN_DNAME2__",
    "__LEX_CN_LNA__",    "__LEX_STOPWORDS__", "__LEX_ENPUN_WORDS__", "__LEX_EN_WORDS__"};

// The lines of `path` as friso reads them (a CR stays), or nothing.
std::optional<std::vector<std::string>> RawLines(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// friso's strlen of a line.
std::string BeforeNul(const std::string &line) { return line.substr(0, line.find('\0')); }

// The name friso copies out of a friso.lex.ini line: past blanks, up to one of `ends`.
std::string NameOf(const std::string &line, const char *ends) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  // When none of `ends` follows, the count is npos less `start`, still past the end of the line,
  // and substr takes the rest. "    user-ecm.lex;" gives "user-ecm.lex".
  return line.substr(start, line.find_first_of(ends, start) - start);
}

std::string Where(const std::string &path, size_t index) {
  return path + ", line " + std::to_string(index + 1) + ": ";
}

std::string TooMany(size_t bytes, const char *what, size_t limit) {
  return std::to_string(bytes) + " bytes" + what + ", and friso reads at most " +
         std::to_string(limit);
}

// Describes the first line that does not fit, or gives "" when there is none or the file cannot be
// read. For a stopword file only the length of the lines is checked, not their fields.
std::string BeyondLexiconFile(const std::string &path, bool stopwords) {
  const auto lines = RawLines(path);
  if (!lines) return "";
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string &line = (*lines)[i];
    // The whole line is measured, before it is cut at a NUL and before comments are passed over,
    // so a long comment counts too.
    if (line.size() > kLexLineBytes)
      return Where(path, i) + TooMany(line.size(), "", kLexLineBytes) + " a line";
    std::string rest = BeforeNul(line);
    // A '#' alone on its line is not a comment here but a word.
    if (stopwords || (rest.size() > 1 && rest[0] == '#')) continue;
    static const char *const kFields[] = {" in its word", " in its synonyms", " in its frequency"};
    for (const char *field : kFields) {
      if (rest.empty()) break;
      // The last field has no '/' after it and ends with the line. For "word/null" the first turn
      // measures 4 bytes and leaves "null", the second measures 4 and leaves nothing, and the
      // third stops.
      const size_t end = std::min(rest.find('/'), rest.size());
      if (end > kLexFieldBytes) return Where(path, i) + TooMany(end, field, kLexFieldBytes);
      rest.erase(0, std::min(end + 1, rest.size()));
    }
  }
  return "";
}

// '/' everywhere; on Windows '\' too, which the library makes '/' before
// friso sees the path.
bool IsSeparator(char c) { return c == '/' || c == fs::path::preferred_separator; }

// friso's test for an absolute lex_dir: a leading '/' on POSIX, a drive
// letter on Windows.
bool IsAbsolute(const std::string &lex_dir) {
  const fs::path path(lex_dir);
  // has_root_name also catches a Windows path such as "C:dict", which names a drive but is not
  // absolute to std::filesystem.
  return path.is_absolute() || path.has_root_name();
}

}  // namespace

// The first value that is not empty wins. The key must start in the first column: a line that
// begins with a blank is passed over, unlike in KeyOf, which trims it.
std::optional<std::string> FrisoLexDir(const std::vector<std::string> &lines) {
  for (const std::string &line : lines) {
    if (line.empty() || line[0] == '#' || IsBlank(line[0])) continue;
    size_t i = 0;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '=') ++i;
    if (line.compare(0, i, kLexDirKey) != 0) continue;
    // For "friso.lex_dir = dict/" the key ends at 13, '=' is at 14, and the value runs from 16 to
    // 21. Without a '=' the value is empty and the search goes on.
    size_t start = line.find('=', i);
    start = start == std::string::npos ? line.size() : start + 1;
    while (start < line.size() && IsBlank(line[start])) ++start;
    // The value ends at the first blank, so "my dict/" gives "my".
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > start) return line.substr(start, end - start);  // an empty one is passed over
  }
  return std::nullopt;
}

// The length includes the separator: 7 for "/etc/c/friso.ini", whose folder is "/etc/c/", and 0
// for a bare "friso.ini".
size_t FrisoFolderLength(const std::string &ini_path) {
  for (size_t i = ini_path.size(); i > 0; --i) {
    if (IsSeparator(ini_path[i - 1])) return i;
  }
  return 0;
}

bool FrisoJoins(const std::string &ini_path, const std::string &lex_dir) {
  // Without a folder in ini_path there is nothing to join, and a relative lex_dir is used as it
  // stands.
  return !IsAbsolute(lex_dir) && FrisoFolderLength(ini_path) != 0;
}

std::string FrisoLexiconDir(const std::string &ini_path, const std::string &lex_dir) {
  std::string dir;
  if (FrisoJoins(ini_path, lex_dir)) {
    // The last character of lex_dir is dropped whatever it is, and the '/' is put back below. In
    // "/etc/c/", "dict/" gives "/etc/c/dict/", but "dict" gives "/etc/c/dic/".
    dir = ini_path.substr(0, FrisoFolderLength(ini_path)) +
          lex_dir.substr(0, lex_dir.empty() ? 0 : lex_dir.size() - 1);
  } else {
    dir = lex_dir;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Goes through friso.lex.ini as a list of sections: a known name on a line ending in '[' opens
// one, a line ending in ']' closes it, and each line between names a file, which is checked at
// once. The first thing too long is returned.
std::string BeyondLexiconBuffers(const std::string &lexicon_dir) {
  const std::string lex_ini = lexicon_dir + "friso.lex.ini";
  const auto lines = RawLines(lex_ini);
  if (!lines) return "";
  bool in_section = false, stopwords = false;
  for (size_t i = 0; i < lines->size(); ++i) {
    if ((*lines)[i].size() > kLexLineBytes) {
      return Where(lex_ini, i) + TooMany((*lines)[i].size(), "", kLexLineBytes) + " a line";
    }
    const std::string line = BeforeNul((*lines)[i]);
    if (line.empty() || line[0] == '#') continue;
    if (!in_section) {
      if (line.back() != '[') continue;
      const std::string name = NameOf(line, " \t:");
      if (name.size() > kLexNameBytes) {
        return Where(lex_ini, i) + TooMany(name.size(), " in a section's name", kLexNameBytes);
      }
      in_section = std::find(std::begin(kLexSections), std::end(kLexSections), name) !=
                   std::end(kLexSections);
      // Kept for the lines of the section, since the files in it are checked by other rules.
      stopwords = name == "__LEX_STOPWORDS__";
    } else if (line.back() == ']') {
      in_section = false;
    } else {
      const std::string file = NameOf(line, " \t;");
      if (file.size() > kLexNameBytes) {
        return Where(lex_ini, i) + TooMany(file.size(), " in a file's name", kLexNameBytes);
      }
      // A listed file that cannot be read gives "" and the check goes on with the next.
      const std::string beyond = BeyondLexiconFile(lexicon_dir + file, stopwords);
      if (!beyond.empty()) return beyond;
    }
  }
  return "";
}

std::string BeyondFrisoBuffers(const std::vector<std::string> &lines) {
  constexpr size_t kLineBytes = 255, kKeyBytes = 127, kLexDirBytes = 158;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    // Comes before comments are passed over, so a comment of 256 bytes is reported as well.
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
    // Giving FrisoLexDir this one line uses the same parsing as the real lookup, and ties the
    // length to the line number in the message.
    const std::optional<std::string> lex_dir = FrisoLexDir({line});
    if (lex_dir && lex_dir->size() > kLexDirBytes) {
      return where + "a friso.lex_dir of " + std::to_string(lex_dir->size()) +
             " bytes, and friso takes at most " + std::to_string(kLexDirBytes);
    }
  }
  return "";
}

}  // namespace configkit
