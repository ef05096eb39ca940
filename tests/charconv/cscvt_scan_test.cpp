// Tests of the converter's scanners (kavri_cscvt_scan.h): where well-formed
// text ends and how long each maximal ill-formed subpart is, against the
// reference's cutting of the same text into pieces (ICU's on Linux) on every
// short sequence of boundary bytes and on random strings.  The Windows
// backend's replacement rests on these boundaries.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "charconv_inputs.h"
#include "charconv_reference.h"
#include "kavri_cscvt_scan.h"

namespace {

using charconv_inputs::hex;
using Units = std::vector<uint16_t>;

// Walks the reference's pieces and checks, at the start of every run of
// well-formed pieces, that the scanner's prefix ends where the run does, and
// at every ill-formed piece that the scanner's subpart is as long.  Returns
// the number of disagreements; the first one that *first sees empty is
// described there.
std::size_t scanner_disagreements(const std::string &text, std::string *first) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  const auto pieces = reference::utf8_pieces(text);
  std::size_t bad = 0;
  auto disagree = [&](const char *what, std::size_t at, std::size_t got, std::size_t want) {
    ++bad;
    if (first->empty()) {
      std::ostringstream msg;
      msg << what << " at " << at << " of" << hex(text) << ": " << got << ", reference " << want;
      *first = msg.str();
    }
  };
  std::size_t at = 0;
  std::size_t i = 0;
  while (i < pieces.size()) {
    std::size_t run = 0;
    for (; i < pieces.size() && pieces[i].well_formed; ++i) run += pieces[i].length;
    const std::size_t prefix = kavri_cscvt::utf8_well_formed_prefix(bytes + at, text.size() - at);
    if (prefix != run) disagree("well-formed prefix", at, prefix, run);
    at += run;
    if (i == pieces.size()) break;
    const std::size_t subpart = kavri_cscvt::utf8_maximal_subpart(bytes + at, text.size() - at);
    if (subpart != pieces[i].length) disagree("maximal subpart", at, subpart, pieces[i].length);
    at += pieces[i++].length;
  }
  return bad;
}

void expect_scanner_agrees(const std::vector<std::string> &inputs) {
  std::size_t bad = 0;
  std::string first;
  for (const auto &text : inputs) bad += scanner_disagreements(text, &first);
  EXPECT_EQ(bad, 0u) << "first: " << first << " (reference: " << reference::kName << ")";
}

TEST(Utf8Scan, EveryShortSequenceOfBoundaryBytesCutsLikeReference) {
  expect_scanner_agrees(charconv_inputs::every_utf8_sequence(4));
}

TEST(Utf8Scan, RandomStringsCutLikeReference) {
  expect_scanner_agrees(charconv_inputs::random_utf8_strings(20000, 7));
}

// ASCII is skipped eight bytes at a time: a fault at every offset of the
// first words, and at the very end, must stop the prefix exactly there.
TEST(Utf8Scan, AsciiStretchEndsExactlyAtFault) {
  std::vector<std::string> inputs;
  for (std::size_t ascii = 0; ascii <= 40; ++ascii) {
    for (unsigned char fault : {0x80, 0xC0, 0xE4, 0xF0, 0xFF}) {
      inputs.push_back(std::string(ascii, 'a') + static_cast<char>(fault));
      inputs.push_back(std::string(ascii, 'a') + static_cast<char>(fault) + std::string(9, 'b'));
    }
    inputs.push_back(std::string(ascii, 'a'));
  }
  expect_scanner_agrees(inputs);
}

// Named cases, one row each: a text, the length of its well-formed prefix,
// and the length of the subpart that follows it.
TEST(Utf8Scan, NamedCases) {
  const struct {
    const char *name;
    std::string text;
    std::size_t prefix;
    std::size_t subpart;  // 0: none, the whole text is well-formed
  } cases[] = {
      {"empty", "", 0, 0},
      {"ascii", "abc", 3, 0},
      {"chinese then truncated", "\xE4\xB8\xAD\xE4\xB8", 3, 2},
      {"truncated four-byte", "\xF0\x9F\x98", 0, 3},
      {"overlong three-byte", "\xE0\x80\x80", 0, 1},
      {"encoded surrogate", "\xED\xA0\x80", 0, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 1},
      {"two-byte lead before ASCII",
       "\xC3"
       "a",
       0, 1},
      {"stray trailing byte", "ab\x80", 2, 1},
      {"never a lead", "\xFF", 0, 1},
      {"largest scalar value", "\xF4\x8F\xBF\xBF", 4, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto *bytes = reinterpret_cast<const unsigned char *>(c.text.data());
    const std::size_t prefix = kavri_cscvt::utf8_well_formed_prefix(bytes, c.text.size());
    EXPECT_EQ(prefix, c.prefix);
    if (c.subpart == 0) {
      EXPECT_EQ(prefix, c.text.size());
    } else {
      EXPECT_EQ(kavri_cscvt::utf8_maximal_subpart(bytes + prefix, c.text.size() - prefix),
                c.subpart);
    }
  }
}

// The UTF-16 prefix is the longest prefix that converts strictly: a lone
// surrogate ends it whether it stands before a non-low unit or at the end.
std::size_t longest_strict_prefix(const Units &units) {
  for (std::size_t q = units.size();; --q) {
    const Units prefix(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(q));
    if (reference::to_utf8(prefix, reference::Mode::kStrict)) return q;
  }
}

void expect_utf16_scanner_agrees(const std::vector<Units> &inputs) {
  std::size_t bad = 0;
  for (const auto &units : inputs) {
    const std::size_t got = kavri_cscvt::utf16_well_formed_prefix(units.data(), units.size());
    const std::size_t want = longest_strict_prefix(units);
    if (got != want && bad++ == 0) {
      ADD_FAILURE() << "first:" << hex(units) << ": " << got << ", reference " << want;
    }
  }
  EXPECT_EQ(bad, 0u);
}

TEST(Utf16Scan, EveryShortSequenceOfBoundaryUnitsEndsLikeReference) {
  expect_utf16_scanner_agrees(charconv_inputs::every_utf16_sequence(3));
}

TEST(Utf16Scan, RandomStringsEndLikeReference) {
  expect_utf16_scanner_agrees(charconv_inputs::random_utf16_strings(3000, 11));
}

}  // namespace
