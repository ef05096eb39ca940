// friso's readings of its configuration files, restated to measure what
// each line puts into friso's buffers (friso.c and friso_lexicon.c of friso
// 1.6.4).
#include "engine/friso/kavri_friso_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>

#include "engine/friso/kavri_friso_path.h"

namespace {

constexpr char kLexIniName[] = "friso.lex.ini";
constexpr char kStopwordsSection[] = "__LEX_STOPWORDS__";
// The sections that friso loads; the lines of any other one are passed over.
constexpr std::string_view kSections[] = {
    "__LEX_CJK_WORDS__", "__LEX_CJK_UNITS__", "__LEX_ECM_WORDS__",   "__LEX_CEM_WORDS__",
    "__LEX_CN_LNAME__",  "__LEX_CN_SNAME__",  "__LEX_CN_DNAME1__",   "__LEX_CN_DNAME2__",
    "__LEX_CN_LNA__",    kStopwordsSection,   "__LEX_ENPUN_WORDS__", "__LEX_EN_WORDS__"};

// The longest path built here: the lexicon folder (under 160 bytes, or friso
// refuses it) and a file name of at most 29, or friso.lex.ini.
constexpr size_t kPathBytes = 256;

// Hands each line of `path` to `visit(kept, length)` as friso's
// file_get_line reads it: up to a '\n', which goes, with a CR kept; a last
// line without '\n' counts unless empty.  `kept` is the line's first Keep
// bytes, `length` its whole length.  Stops when visit returns false.  False
// when the file cannot be opened.
template <size_t Keep, class Visit>
bool ForEachLine(const char *path, Visit visit) {
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[Keep];
  char chunk[8192];
  size_t kept = 0;
  size_t length = 0;
  bool more = true;
  while (more) {
    const size_t read = std::fread(chunk, 1, sizeof chunk, file);
    for (size_t i = 0; i < read && more; ++i) {
      if (chunk[i] == '\n') {
        more = visit(std::string_view(line, kept), length);
        kept = length = 0;
      } else {
        if (kept < Keep) line[kept++] = chunk[i];
        ++length;
      }
    }
    if (read < sizeof chunk) break;
  }
  if (more && length > 0) visit(std::string_view(line, kept), length);
  std::fclose(file);
  return true;
}

// friso's strlen of a line.
std::string_view BeforeNul(std::string_view line) { return line.substr(0, line.find('\0')); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The key that friso copies out of `line`: past leading blanks, up to one
// of `ends`.
std::string_view KeyOf(std::string_view line, const char *ends) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.remove_prefix(start);
  return line.substr(0, std::min(line.find_first_of(ends), line.size()));
}

// friso.ini: a line that starts with '#', a blank, a tab or nothing is no
// setting; the key runs up to a blank, a tab or '='; the value from the
// first non-blank after the '=' up to a blank or a tab.
bool IniLineFits(std::string_view line) {
  if (line.empty() || line[0] == '#' || IsBlank(line[0])) return true;
  const std::string_view key = line.substr(0, line.find_first_of(" \t="));
  if (key.size() > kFrisoIniKeyBytes) return false;
  if (key != "friso.lex_dir") return true;
  const size_t equals = line.find('=', key.size());
  if (equals == std::string_view::npos) return true;
  std::string_view value = line.substr(equals + 1);
  value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
  return value.substr(0, value.find_first_of(" \t")).size() <= kFrisoLexDirBytes;
}

// Reads friso.ini; on the way, keeps the first friso.lex_dir that friso
// takes (an empty one is passed over).
struct ini_reader_t {
  bool fits = true;
  char lex_dir[kFrisoLexDirBytes + 1] = {};

  bool operator()(std::string_view line, size_t length) {
    if (length > kFrisoIniLineBytes || !IniLineFits(line)) return fits = false;
    if (lex_dir[0] != '\0' || line.empty() || line[0] == '#' || IsBlank(line[0])) return true;
    const std::string_view key = line.substr(0, line.find_first_of(" \t="));
    const size_t equals = line.find('=', key.size());
    if (key != "friso.lex_dir" || equals == std::string_view::npos) return true;
    std::string_view value = BeforeNul(line.substr(equals + 1));
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    value = value.substr(0, std::min(value.find_first_of(" \t"), value.size()));
    value.copy(lex_dir, value.size());  // at most kFrisoLexDirBytes, checked above
    return true;
  }
};

// The lexicon folder that friso builds from the ini's path and lex_dir: a
// relative one joined to the ini's folder (its last byte dropped, as friso
// copies it), and a '/' at the end.  False when friso would refuse it.
bool LexiconFolder(const char *ini_path, const char *lex_dir, char (&folder)[kPathBytes]) {
  const size_t hit = std::strlen(lex_dir);
  const char *slash = std::strrchr(ini_path, '/');
  const size_t flen = slash == nullptr ? 0 : static_cast<size_t>(slash - ini_path) + 1;
  size_t size = 0;
  if (kavri_friso_lex_dir_is_relative(lex_dir) && flen != 0) {
    if (flen + hit > kFrisoLexDirBytes + 1) return false;  // friso's 160-byte buffer
    std::memcpy(folder, ini_path, flen);
    std::memcpy(folder + flen, lex_dir, hit - 1);
    size = flen + hit - 1;
  } else {
    std::memcpy(folder, lex_dir, hit);
    size = hit;
  }
  if (folder[size - 1] != '/') folder[size++] = '/';
  folder[size] = '\0';
  return true;
}

// A lexicon file: every line, and but in stopword lists the fields that
// friso splits out of a line that is no comment.
bool LexiconFits(const char *path, bool stopwords) {
  bool fits = true;
  ForEachLine<kFrisoLexiconLineBytes + 1>(path, [&](std::string_view line, size_t length) {
    if (length > kFrisoLexiconLineBytes) return fits = false;
    if (stopwords) return true;
    line = BeforeNul(line);
    if (line.size() > 1 && line[0] == '#') return true;
    for (int field = 0; field < 3 && !line.empty(); ++field) {
      const size_t end = std::min(line.find('/'), line.size());
      if (end > kFrisoLexiconFieldBytes) return fits = false;
      line.remove_prefix(std::min(end + 1, line.size()));
    }
    return true;
  });
  return fits;
}

// friso.lex.ini: sections "<name> :[" up to a line that ends with ']', each
// other line in a known section naming a lexicon file in the folder.
struct lex_ini_reader_t {
  const char *folder;
  bool fits = true;
  bool in_section = false;
  bool stopwords = false;

  bool operator()(std::string_view raw, size_t length) {
    if (length > kFrisoLexIniLineBytes) return fits = false;
    const std::string_view line = BeforeNul(raw);
    if (line.empty() || line[0] == '#') return true;
    if (!in_section) {
      if (line.back() != '[') return true;
      const std::string_view name = KeyOf(line, " \t:");
      if (name.size() > kFrisoLexIniKeyBytes) return fits = false;
      in_section =
          std::find(std::begin(kSections), std::end(kSections), name) != std::end(kSections);
      stopwords = name == kStopwordsSection;
      return true;
    }
    if (line.back() == ']') {
      in_section = false;
      return true;
    }
    const std::string_view file = KeyOf(line, " \t;");
    if (file.size() > kFrisoLexIniKeyBytes) return fits = false;
    char path[kPathBytes] = {};
    std::snprintf(path, sizeof path, "%s%.*s", folder, static_cast<int>(file.size()), file.data());
    return fits = LexiconFits(path, stopwords);
  }
};

}  // namespace

bool kavri_friso_config_fits(const char *ini_path) {
  ini_reader_t ini;
  if (!ForEachLine<kFrisoIniLineBytes + 1>(ini_path, std::ref(ini))) return true;
  if (!ini.fits) return false;
  char folder[kPathBytes] = {};
  if (ini.lex_dir[0] == '\0' || !LexiconFolder(ini_path, ini.lex_dir, folder)) return true;
  char lex_ini[kPathBytes] = {};
  std::snprintf(lex_ini, sizeof lex_ini, "%s%s", folder, kLexIniName);
  lex_ini_reader_t reader{folder};
  ForEachLine<kFrisoLexIniLineBytes + 1>(lex_ini, std::ref(reader));
  return reader.fits;
}
