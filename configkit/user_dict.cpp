// Reading, checking and folding the user's lexicon files.
#include "user_dict.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>

namespace configkit {
namespace {

// The code points of well-formed UTF-8 (shortest form, no surrogates, at
// most U+10FFFF), or nothing.
std::optional<std::vector<char32_t>> DecodeUtf8(const std::string &text) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length;
    char32_t point;
    char32_t smallest;
    if (lead < 0x80) {
      // `smallest` is the lowest code point that needs this many bytes; the check after the loop
      // uses it to refuse longer spellings of a smaller point.
      length = 1, point = lead, smallest = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, point = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, point = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, point = lead & 0x07u, smallest = 0x10000;
    } else {
      return std::nullopt;
    }
    // Since i < size here, the subtraction cannot wrap, and the loop below never reads past the
    // end of a truncated sequence.
    if (text.size() - i < length) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      const auto trail = static_cast<unsigned char>(text[i + k]);
      if ((trail & 0xC0u) != 0x80u) return std::nullopt;
      // Each trail byte adds six bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
      point = (point << 6) | (trail & 0x3Fu);
    }
    // The lead byte alone does not settle these cases: E0 80 AF decodes to 0x2F, below 0x800; ED
    // A0 80 to the surrogate 0xD800; F4 90 80 80 to 0x110000.
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return std::nullopt;
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

// Checks nothing itself: the points come from DecodeUtf8, and folding only turns some of them into
// ASCII, so the bytes stay well-formed.
void AppendUtf8(char32_t point, std::string &out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The order matters: full-width U+FF21 first becomes 'A', and only then can the last step make it
// 'a'.
char32_t FoldPoint(char32_t point) {
  if (point >= 0xFF01 && point <= 0xFF5E) point -= 0xFEE0;  // full width
  if (point == 0x3000) point = ' ';                         // ideographic space
  if (point >= 'A' && point <= 'Z') point += 'a' - 'A';
  return point;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char32_t kByteOrderMark = 0xFEFF;

bool IsControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }
bool IsBlank(char32_t point) { return point == ' ' || point == '\t'; }
// Expects folded points, so capitals and full-width forms need no test here.
bool IsLatin(char32_t point) {
  return (point >= 'a' && point <= 'z') || (point >= '0' && point <= '9');
}

// Needs at least one point, because it reads the front. Anything from 0x80 up counts as cjk, so
// "é" does too. A leading ASCII sign is not Latin: "#中a" goes to cjk_then_latin, while "c#" has no
// such point and is latin.
user_lexicon_t LexiconOf(const std::vector<char32_t> &points) {
  bool cjk = false, latin = false;
  for (const char32_t point : points) {
    cjk = cjk || point >= 0x80;
    latin = latin || IsLatin(point);
  }
  if (!cjk) return user_lexicon_t::latin;
  if (IsLatin(points.front())) return user_lexicon_t::latin_then_cjk;
  return latin ? user_lexicon_t::cjk_then_latin : user_lexicon_t::cjk;
}

// Checks and folds one trimmed, non-empty line; the reason when it is bad.
std::optional<std::string> MakeWord(const std::string &text, user_word_t &word) {
  const auto decoded = DecodeUtf8(text);
  if (!decoded) return "ill-formed UTF-8";
  std::vector<char32_t> points;
  for (const char32_t point : *decoded) {
    if (point == kByteOrderMark) return "U+FEFF, a byte-order mark, inside the line";
    // Tested before the blanks below, so a tab inside a line is reported as U+0009.
    if (IsControl(point)) {
      char reason[64];
      std::snprintf(reason, sizeof reason, "control character U+%04X", unsigned(point));
      return std::string(reason);
    }
    points.push_back(FoldPoint(point));
  }
  word.word.clear();
  word.cjk_characters = 0;
  // A second pass over the folded points, so that full-width U+FF0F is refused as '/' and U+3000
  // as a blank.
  for (const char32_t point : points) {
    if (point == '/') return "'/' separates the fields of friso's lexicon lines";
    if (IsBlank(point)) return "a blank inside a word, which friso never matches";
    AppendUtf8(point, word.word);
    if (point >= 0x80) ++word.cjk_characters;
  }
  // Measured after folding: a full-width letter takes three bytes in the input but one here. 21
  // Chinese characters of three bytes just fit in 63.
  if (word.word.size() > kMaxUserWordBytes) {
    return "word of " + std::to_string(word.word.size()) + " bytes; friso holds at most " +
           std::to_string(kMaxUserWordBytes);
  }
  word.characters = points.size();
  word.lexicon = LexiconOf(points);
  return std::nullopt;
}

}  // namespace

std::string TrimBlanks(const std::string &line) {
  const char *const blanks = " \t\r";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  // A non-blank byte exists at this point, so the second search always finds one. For " a b\r"
  // first is 1 and last is 3, which gives the three bytes "a b".
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

bool ReadUserDict(const std::string &path, std::vector<user_word_t> &words, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // Keyed by the folded spelling and seeded with the caller's words, so "ABC" is dropped when
  // "abc" came from an earlier file.
  std::set<std::string> seen;
  for (const user_word_t &word : words) seen.insert(word.word);
  // Words wait here until the whole file has passed, which leaves `words` unchanged on any
  // failure.
  std::vector<user_word_t> read;
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before empty lines and comments are skipped, so errors name the line's real place in
    // the file.
    ++number;
    // Many Windows editors begin a UTF-8 file with a byte-order mark.
    if (number == 1 && line.compare(0, sizeof kUtf8Mark - 1, kUtf8Mark) == 0) {
      line.erase(0, sizeof kUtf8Mark - 1);
    }
    const std::string text = TrimBlanks(line);
    // Tested after trimming but before folding: an indented '#' still starts a comment, a
    // full-width one starts a word.
    if (text.empty() || text[0] == '#') continue;
    user_word_t word;
    if (const auto reason = MakeWord(text, word)) {
      error = path + ":" + std::to_string(number) + ": " + *reason;
      return false;
    }
    if (seen.insert(word.word).second) read.push_back(std::move(word));
  }
  // getline also stops at the normal end of the file; only the bad bit tells a failed read from
  // that.
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  words.insert(words.end(), read.begin(), read.end());
  return true;
}

bool AddUserWords(const std::vector<std::string> &texts, std::vector<user_word_t> &words,
                  std::string &error) {
  std::set<std::string> seen;
  for (const user_word_t &word : words) seen.insert(word.word);
  std::vector<user_word_t> added;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string text = TrimBlanks(texts[i]);
    user_word_t word;
    // Unlike a file's empty line, an empty text is an error. It must not reach MakeWord, where
    // LexiconOf reads the first point.
    const auto reason =
        text.empty() ? std::optional<std::string>("an empty word") : MakeWord(text, word);
    if (reason) {
      error = "word " + std::to_string(i + 1) + ": " + *reason;
      return false;
    }
    // A duplicate is skipped without an error, and the first occurrence keeps its place.
    if (seen.insert(word.word).second) added.push_back(std::move(word));
  }
  // Reached only when every text was good, so the caller gets all the new words or none.
  words.insert(words.end(), added.begin(), added.end());
  return true;
}

}  // namespace configkit
