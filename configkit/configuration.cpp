// Reading friso.ini and friso.lex.ini, and writing configurations with user
// words.
#include "configuration.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "friso_ini.h"

namespace configkit {
namespace {

namespace fs = std::filesystem;

constexpr char kIniName[] = "friso.ini";
constexpr char kLexIniName[] = "friso.lex.ini";
constexpr char kLexDirKey[] = "friso.lex_dir";
constexpr char kMaxLenKey[] = "friso.max_len";
constexpr char kMixLenKey[] = "friso.mix_len";
// The '/' at the end is needed: friso drops the last character of a relative lex_dir when it joins
// it to the folder (see FrisoLexiconDir).
constexpr char kMadeLexDir[] = "dict/";

// friso's defaults for the two lengths when an ini does not set them.
constexpr size_t kFrisoMaxLen = 5;
// MadeIni starts from these when the base ini has no usable number, so that a made ini doesn't go
// below what friso would have used.
constexpr size_t kFrisoMixLen = 2;

// Where each kind of user word goes: friso's lexicon section and our file.
struct user_lexicon_file_t {
  user_lexicon_t lexicon;
  const char *section;
  const char *file;
};
// WriteConfig goes through this table, one row for each kind of word. A kind without a row would
// have its words left out of the made configuration.
constexpr user_lexicon_file_t kUserLexicons[] = {
    {user_lexicon_t::cjk, "__LEX_CJK_WORDS__", "user-words.lex"},
    {user_lexicon_t::latin_then_cjk, "__LEX_ECM_WORDS__", "user-ecm.lex"},
    {user_lexicon_t::cjk_then_latin, "__LEX_CEM_WORDS__", "user-cem.lex"},
    {user_lexicon_t::latin, "__LEX_ENPUN_WORDS__", "user-enpun.lex"},
};

// For files that are read to be written again: the CR of a CRLF line goes, since WriteLines ends
// lines with '\n' alone. An empty file gives an empty list, a failure gives nullopt.
std::optional<std::vector<std::string>> ReadLines(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // getline stops in the same way at the end of the file and on a read error; bad() tells the two
  // apart, so a partly read file is not taken for a whole one.
  if (in.bad()) return std::nullopt;
  return lines;
}

// The lines as friso reads them: a CR before a line break stays.
std::optional<std::vector<std::string>> ReadRawLines(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (in.bad()) return std::nullopt;
  return lines;
}

bool WriteLines(const fs::path &path, const std::vector<std::string> &lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string &line : lines) out << line << '\n';
  // Closing writes out what is still buffered, so a full disk shows in the stream's state before
  // it is tested.
  out.close();
  return static_cast<bool>(out);
}

// The key of an ini line "key = value", or "".
std::string KeyOf(const std::string &line) {
  const std::string text = TrimBlanks(line);
  if (text.empty() || text[0] == '#') return std::string();
  // Without a '=', find gives npos and the whole line is the key. SetIniValue then replaces such a
  // line, while IniValue passes over it.
  return TrimBlanks(text.substr(0, text.find('=')));
}

// The first line with this key and a '=' decides. Its value may be empty, which differs from
// nullopt, the answer when no line sets the key.
std::optional<std::string> IniValue(const std::vector<std::string> &lines, const std::string &key) {
  for (const std::string &line : lines) {
    if (KeyOf(line) == key && line.find('=') != std::string::npos) {
      return TrimBlanks(line.substr(line.find('=') + 1));
    }
  }
  return std::nullopt;
}

size_t IniNumber(const std::vector<std::string> &lines, const std::string &key, size_t fallback) {
  const auto value = IniValue(lines, key);
  if (!value) return fallback;
  try {
    // stoul throws on text with no leading number and on one too large, and both end in the
    // fallback. It stops at the first character that is no digit, so "7 x" gives 7.
    return std::stoul(*value);
  } catch (const std::exception &) {
    return fallback;
  }
}

// Sets `key` to `value`, in place of its line or at the end.
void SetIniValue(std::vector<std::string> &lines, const std::string &key,
                 const std::string &value) {
  const std::string line = key + " = " + value;
  for (std::string &existing : lines) {
    // A comment line has an empty key, so "# friso.max_len = 5" stays as it is and the setting is
    // added at the end.
    if (KeyOf(existing) == key) {
      existing = line;
      return;
    }
  }
  lines.push_back(line);
}

// Lists `file` at the end of `section` of a friso.lex.ini, adding the
// section when it has none.
void ListInSection(std::vector<std::string> &lex_ini, const std::string &section,
                   const std::string &file) {
  const std::string entry = "    " + file + ";";
  for (size_t i = 0; i < lex_ini.size(); ++i) {
    const std::string text = TrimBlanks(lex_ini[i]);
    // The name must begin the line, after blanks, and a '[' must follow on the same line, so a
    // section behind a '#' does not match.
    if (text.rfind(section, 0) != 0 || text.find('[') == std::string::npos) continue;
    for (size_t end = i + 1; end < lex_ini.size(); ++end) {
      if (TrimBlanks(lex_ini[end]).rfind(']', 0) == 0) {
        // The entry goes just before the line with the closing ']', which makes it the section's
        // last file.
        lex_ini.insert(lex_ini.begin() + static_cast<std::ptrdiff_t>(end), entry);
        return;
      }
    }
  }
  // Reached when the section is absent or has no closing line. It adds three lines, for example
  // "__LEX_ECM_WORDS__ :[", "    user-ecm.lex;" and "]".
  lex_ini.insert(lex_ini.end(), {section + " :[", entry, "]"});
}

// The engine is seeded once and kept, so successive calls go on along one sequence and a retry in
// MakeDirBeside gets a new number.
std::string RandomSuffix() {
  static std::random_device device;
  static std::mt19937_64 engine(device());
  return std::to_string(engine());
}

// A new directory beside `target`, named after it.
std::optional<fs::path> MakeDirBeside(const fs::path &target, const char *kind) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For the target "/etc/conf" and the kind ".tmp-" this is "/etc/.conf.tmp-" and a number.
    // Being in the same parent folder lets MoveIntoPlace rename it rather than copy it.
    const fs::path dir =
        target.parent_path() / ("." + target.filename().string() + kind + RandomSuffix());
    std::error_code ec;
    // When a directory of that name is already there, create_directory gives false without an
    // error, and another name is tried. A real error, such as a parent that cannot be written,
    // ends the attempts at once.
    if (fs::create_directory(dir, ec)) return dir;
    if (ec) return std::nullopt;
  }
  return std::nullopt;
}

// The made friso.ini: the base settings, the made lexicon folder, and the
// lengths that the user words need.
std::vector<std::string> MadeIni(std::vector<std::string> ini,
                                 const std::vector<user_word_t> &words) {
  // The lengths are only ever raised: with a max_len of 5, a word of seven characters makes it 7
  // and one of three leaves it at 5. Purely Latin words change neither length.
  size_t max_len = IniNumber(ini, kMaxLenKey, kFrisoMaxLen);
  size_t mix_len = IniNumber(ini, kMixLenKey, kFrisoMixLen);
  for (const user_word_t &word : words) {
    // friso matches at most max_len characters of Chinese (with Latin
    // after them), and at most mix_len Chinese after a Latin start.
    if (word.lexicon == user_lexicon_t::cjk || word.lexicon == user_lexicon_t::cjk_then_latin) {
      max_len = std::max(max_len, word.characters);
    }
    if (word.lexicon == user_lexicon_t::latin_then_cjk) {
      mix_len = std::max(mix_len, word.cjk_characters);
    }
  }
  SetIniValue(ini, kLexDirKey, kMadeLexDir);
  SetIniValue(ini, kMaxLenKey, std::to_string(max_len));
  SetIniValue(ini, kMixLenKey, std::to_string(mix_len));
  return ini;
}

// Fills `dir` with the made configuration.
bool WriteConfig(const std::string &base_dir, const std::vector<user_word_t> &words,
                 const fs::path &dir, std::string &error) {
  const std::string base_ini = base_dir + kIniName;
  const auto ini = ReadLines(base_ini);
  if (!ini) {
    error = "cannot read " + base_ini;
    return false;
  }
  const std::string lex_dir = LexiconDirOf(base_dir);
  const fs::path base_lex_ini = fs::path(lex_dir) / kLexIniName;
  auto lex_ini = ReadLines(base_lex_ini);
  // The empty lex_dir has to be tested as well: base_lex_ini is then the bare file name, and a
  // friso.lex.ini in the working directory could have been read in its place.
  if (lex_dir.empty() || !lex_ini) {
    error = "cannot read the lexicon list " + base_lex_ini.string() + " of " + base_ini;
    return false;
  }
  const fs::path made_lex_dir = dir / kMadeLexDir;
  std::error_code ec;
  fs::create_directory(made_lex_dir, ec);
  // If the folder cannot be opened, `ec` is set and the loop has no entries, so the test after it
  // reports the failure.
  for (const fs::directory_entry &entry : fs::directory_iterator(lex_dir, ec)) {
    // friso.lex.ini is not copied because it is written below, once the user's files are listed in
    // it. Subfolders are left behind.
    if (ec || !entry.is_regular_file() || entry.path().filename() == kLexIniName) continue;
    fs::copy_file(entry.path(), made_lex_dir / entry.path().filename(), ec);
    // Leaving here keeps the error for the message below; the next copy would overwrite `ec`.
    if (ec) break;
  }
  if (ec) {
    error = "cannot copy the lexicon of " + lex_dir + ": " + ec.message();
    return false;
  }

  for (const user_lexicon_file_t &kind : kUserLexicons) {
    std::vector<std::string> lines;
    for (const user_word_t &word : words) {
      // In a lexicon line '/' separates the fields: the word comes first, and "null" stands where
      // the synonyms go.
      if (word.lexicon == kind.lexicon) lines.push_back(word.word + "/null");
    }
    // A kind without words gets neither a file nor an entry in friso.lex.ini.
    if (lines.empty()) continue;
    if (!WriteLines(made_lex_dir / kind.file, lines)) {
      error = "cannot write " + (made_lex_dir / kind.file).string();
      return false;
    }
    ListInSection(*lex_ini, kind.section, kind.file);
  }
  // This comes after the loop because ListInSection has by then added each user file to lex_ini.
  if (!WriteLines(made_lex_dir / kLexIniName, *lex_ini) ||
      !WriteLines(dir / kIniName, MadeIni(*ini, words))) {
    error = "cannot write the configuration in " + dir.string();
    return false;
  }
  return true;
}

// Puts `staged` where `target` is, keeping the old `target` until then.
bool MoveIntoPlace(const fs::path &staged, const fs::path &target, std::string &error) {
  // The old directory is renamed aside, the staged one renamed in, and the old one deleted last.
  // Between the two renames nothing has the target's name, so a reader at that moment finds no
  // configuration.
  std::error_code ec;
  std::optional<fs::path> old;
  if (fs::exists(target, ec)) {
    // A fresh name for the old directory; rename wants it free.
    old = MakeDirBeside(target, ".old-");
    // MakeDirBeside was called to find an unused name; the empty directory it made is removed
    // again so that the target can take that name.
    if (old) fs::remove(*old, ec);
    if (old) fs::rename(target, *old, ec);
    if (!old || ec) {
      error = "cannot move " + target.string() + " aside: " + ec.message();
      return false;
    }
  }
  fs::rename(staged, target, ec);
  if (ec) {
    // The message is built before the old directory is put back, since that rename uses `ec` again
    // and would lose the reason.
    error = "cannot rename " + staged.string() + " to " + target.string() + ": " + ec.message();
    if (old) fs::rename(*old, target, ec);
    return false;
  }
  // The new configuration is in place by now, so a failure to delete the old one does not count as
  // a failure of the move.
  if (old) fs::remove_all(*old, ec);
  return true;
}

}  // namespace

temp_dir_t::temp_dir_t() {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return;
  // "cwseg" itself is not created: it gives MakeDirBeside the parent folder and the name, for a
  // directory such as ".cwseg-123". On failure path_ stays empty.
  if (const auto dir = MakeDirBeside(base / "cwseg", "-")) path_ = dir->string();
}

temp_dir_t::~temp_dir_t() {
  std::error_code ignored;
  // The error_code form is used because an exception must not leave a destructor. An empty path_
  // means that no directory was made.
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string LexiconDirOf(const std::string &conf_dir) {
  const std::string ini = conf_dir + kIniName;
  // Raw lines matter here because friso keeps a CR in the value. "dict/" followed by a CR is
  // joined without its last character, the CR, and so still gives "dict/".
  const auto lines = ReadRawLines(ini);
  const auto lex_dir = lines ? FrisoLexDir(*lines) : std::nullopt;
  return lex_dir ? FrisoLexiconDir(ini, *lex_dir) : std::string();
}

// Each check returns at the first cause found and relies on the ones before it. The last message
// is what remains when no other cause was found, so call this only after a load has failed.
std::string LoadFailure(const std::string &conf_dir) {
  const std::string reason = "cannot load configuration from " + conf_dir + ": ";
  const std::string ini = conf_dir + kIniName;
  if (conf_dir.size() > kLibraryMaxDirBytes) {
    return reason + "its path is " + std::to_string(conf_dir.size()) +
           " bytes long, and the library takes at most " + std::to_string(kLibraryMaxDirBytes);
  }
  std::error_code ec;
  const fs::file_status status = fs::status(ini, ec);
  if (!fs::exists(status)) return reason + "there is no " + ini;
  // Tested before the read so that the message names the cause instead of a general read error.
  if (fs::is_directory(status)) return reason + "cannot read " + ini + ": it is a directory";
  // Cleared so that an errno left by an earlier call is not given as the reason; when the read
  // sets none, the message leaves the reason out.
  errno = 0;
  const auto lines = ReadRawLines(ini);
  if (!lines) {
    return reason + "cannot read " + ini +
           (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
  }
  const std::string beyond = BeyondFrisoBuffers(*lines);
  if (!beyond.empty()) return reason + ini + ", " + beyond;
  const auto lex_dir = FrisoLexDir(*lines);
  if (!lex_dir) return reason + ini + " sets no friso.lex_dir";
  const size_t folder = FrisoFolderLength(ini);
  const size_t room = kFrisoLexPathBuffer - 1;  // friso's bytes for the folder and lex_dir
  // Only a joined path is measured here; an absolute lex_dir, or an ini path without a folder,
  // passes on to the next checks.
  if (FrisoJoins(ini, *lex_dir) && folder + lex_dir->size() > room) {
    // The sizes are unsigned, so a lex_dir longer than the room must give 0 rather than wrap
    // around. With room for 100 bytes, a lex_dir of 5 would leave 95 for the folder.
    const size_t fits = room > lex_dir->size() ? room - lex_dir->size() : 0;
    return reason + "the folder's path is " + std::to_string(folder) +
           " bytes long, too long for friso, which joins it and lex_dir '" + *lex_dir +
           "' in a buffer of " + std::to_string(kFrisoLexPathBuffer) + " bytes: at most " +
           std::to_string(fits) + " fit";
  }
  const std::string tried = FrisoLexiconDir(ini, *lex_dir);
  const std::string beyond_lexicon = BeyondLexiconBuffers(tried);
  if (!beyond_lexicon.empty()) return reason + beyond_lexicon;
  std::string message = "cannot load the lexicon of " + ini + ": lex_dir '" + *lex_dir + "'";
  // The folder is added when it differs from the setting: "dict/" in "/etc/c/friso.ini" is shown
  // with "/etc/c/dict/".
  if (tried != *lex_dir) message += " (" + tried + ")";
  message += std::string(" holds no ") + kLexIniName + " that lists a word";
  // back() needs a lex_dir that is not empty, which FrisoLexDir guarantees by passing over empty
  // values. The hint is for a setting such as "dict", which friso looks for as "dic/".
  if (FrisoJoins(ini, *lex_dir) && lex_dir->back() != '/') {
    message += "; friso reads a relative lex_dir without its last character, so end it with '/'";
  }
  return message;
}

bool MakeConfig(const std::string &base_dir, const std::vector<user_word_t> &words,
                const std::string &target_name, bool replace, std::string &error) {
  fs::path target = fs::path(target_name).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();  // "dir/" names dir
  // A bare name has no parent path. "out" becomes "./out", so that the directories made beside it
  // have a parent folder to go in.
  if (target.parent_path().empty()) target = fs::path(".") / target;
  std::error_code ec;
  // The refusals come before anything is created, so they leave the disk as it was.
  if (fs::exists(target, ec) && !replace) {
    error = target_name + " exists (--force replaces it)";
    return false;
  }
  // This holds even with `replace` set: a plain file that has the target's name is not replaced.
  if (fs::exists(target, ec) && !fs::is_directory(target, ec)) {
    error = target_name + " exists and is not a directory";
    return false;
  }
  const auto staged = MakeDirBeside(target, ".tmp-");
  if (!staged) {
    error = "cannot create a directory beside " + target_name;
    return false;
  }
  // The move is tried only after everything is written. If either step fails, the staged directory
  // is still under its own name and is removed, and `error` has been set by the step that failed.
  if (!WriteConfig(base_dir, words, *staged, error) || !MoveIntoPlace(*staged, target, error)) {
    fs::remove_all(*staged, ec);
    return false;
  }
  return true;
}

}  // namespace configkit
