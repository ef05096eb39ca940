// The tests' real text: the prose of Debian's Chinese manual pages
// (manpages-zh), made in the build tree by tests/text/make_test_text.py into
// KAVRI_TEST_TEXT_DIR, one paragraph a line:
//   zh-hans.utf8  Simplified Chinese, LF line ends;
//   zh-hant.utf8  Traditional Chinese, CR LF line ends and an empty line
//                 between pages.
// Both are UTF-8 within the Basic Multilingual Plane, Han text with Latin
// words, digits, CJK and full-width punctuation among it.
//
// A test that cannot read a text fails, naming the file: it never skips.
#ifndef KAVRI_TEST_TEXT_H
#define KAVRI_TEST_TEXT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#ifndef KAVRI_TEST_TEXT_DIR
#error "KAVRI_TEST_TEXT_DIR names the folder of the test text"
#endif

namespace kavri_test {

inline constexpr const char kSimplifiedText[] = "zh-hans.utf8";
inline constexpr const char kTraditionalText[] = "zh-hant.utf8";
inline constexpr const char *kTestTexts[] = {kSimplifiedText, kTraditionalText};

inline std::string TestTextPath(const std::string &name) {
  return std::string(KAVRI_TEST_TEXT_DIR) + "/" + name;
}

// The file's bytes as they are.  A missing, unreadable or empty file fails
// the running test with the file's name; the text is then empty.
inline std::string TestText(const std::string &name) {
  const std::string path = TestTextPath(name);
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (text.empty()) {
    ADD_FAILURE() << "test text " << path
                  << " is missing or empty: the build makes it from the manpages-zh package,"
                     " which scripts/setup-deps.sh installs";
  }
  return text;
}

// The file's first `max_lines` lines that are not empty, without their LF or
// CR LF.
inline std::vector<std::string> TestTextLines(
    const std::string &name, size_t max_lines = std::numeric_limits<size_t>::max()) {
  const std::string text = TestText(name);
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size() && lines.size() < max_lines;) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    if (stop > start) lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace kavri_test

#endif  // KAVRI_TEST_TEXT_H
