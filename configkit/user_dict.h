// User words: lexicon files of the user's own, read, checked and folded the
// way friso reads text, so that a word is found however the text writes it.
#ifndef KAVRI_CONFIGKIT_USER_DICT_H
#define KAVRI_CONFIGKIT_USER_DICT_H

#include <cstddef>
#include <string>
#include <vector>

namespace configkit {

// The friso lexicon a user word goes to, by what it is made of.
enum class user_lexicon_t {
  cjk,            // Chinese only ("凯瑞分词器")
  latin_then_cjk, // starts with Latin letters or digits ("x光机")
  cjk_then_latin, // starts with Chinese and holds Latin ("小米k50")
  latin,          // no Chinese at all ("node.js", "c#")
};

struct user_word_t {
  std::string word;       // folded UTF-8: Latin in lower case, full width as half width
  user_lexicon_t lexicon;
  size_t characters;      // code points of the word
  size_t cjk_characters;  // code points that are not ASCII
};

// friso's tokens hold a word of at most this many bytes.
constexpr size_t kMaxUserWordBytes = 63;

// `line` without the blanks, tabs and CRs around it.
std::string TrimBlanks(const std::string &line);

// Reads one user lexicon: UTF-8, one word a line; a byte-order mark at its
// start, blanks around a word, a CR before the line break, empty lines and
// lines starting with '#' are ignored.  Words are folded as friso folds text before it looks words up:
// full-width ASCII forms (U+FF01..U+FF5E) and the ideographic space as their
// ASCII counterparts, then ASCII letters in lower case.  Appends the words
// in file order, each once.  On the first bad
// line (ill-formed UTF-8, a control character or U+FEFF, a '/', a blank
// inside the word, a word longer than friso holds) returns false with
// "FILE:LINE: reason" in `error` and appends nothing.
bool ReadUserDict(const std::string &path, std::vector<user_word_t> &words, std::string &error);

// The same for words given one by one (a host's own list): each is checked
// and folded as a line of a user lexicon is, blanks around it ignored, and
// appended unless already among `words`.  On the first bad or empty one
// returns false with "word N: reason" (N from 1) in `error` and appends
// nothing.
bool AddUserWords(const std::vector<std::string> &texts, std::vector<user_word_t> &words,
                  std::string &error);

}  // namespace configkit

#endif  // KAVRI_CONFIGKIT_USER_DICT_H
