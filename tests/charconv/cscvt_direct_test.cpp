// Tests of the direct conversion of well-formed text (kavri_cscvt_direct.h)
// against the platform's backend, which it stands in for: on well-formed
// input both give the same units and bytes, BMP and astral, ASCII stretches
// of every length around the blocks it copies whole; on everything else the
// direct conversion refuses exactly what the strict backend refuses, so that
// no ill-formed input escapes the backend's strict and replacing rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "charconv_inputs.h"
#include "kavri_cscvt_backend.h"
#include "kavri_cscvt_direct.h"

namespace {

using charconv_inputs::hex;
using Units = std::vector<uint16_t>;

std::optional<Units> direct_units(const std::string &utf8) {
  Units out(utf8.size() + 1);
  std::size_t written = 0;
  if (!kavri_cscvt::utf8_to_utf16_direct(reinterpret_cast<const unsigned char *>(utf8.data()),
                                         utf8.size(), out.data(), &written)) {
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

std::optional<Units> backend_units(const std::string &utf8) {
  if (utf8.empty()) return Units();  // the backend takes no empty chunk
  Units out(utf8.size());
  std::size_t written = 0;
  if (!kavri_cscvt::utf8_to_utf16(utf8.data(), utf8.size(), out.data(),
                                  kavri_cscvt::OnIllFormed::kFail, &written)) {
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

std::optional<std::string> direct_bytes(const Units &units) {
  std::string out(3 * units.size() + 1, '\0');
  std::size_t written = 0;
  if (!kavri_cscvt::utf16_to_utf8_direct(units.data(), units.size(),
                                         reinterpret_cast<unsigned char *>(&out[0]), &written)) {
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

std::optional<std::string> backend_bytes(const Units &units) {
  if (units.empty()) return std::string();
  std::string out(3 * units.size(), '\0');
  std::size_t written = 0;
  if (!kavri_cscvt::utf16_to_utf8(units.data(), units.size(), &out[0],
                                  kavri_cscvt::OnIllFormed::kFail, &written)) {
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

// The number of inputs on which the two disagree, the first one reported.
template <class Inputs, class Direct, class Backend>
std::size_t disagreements(const Inputs &inputs, Direct direct, Backend backend) {
  std::size_t bad = 0;
  for (const auto &input : inputs) {
    const auto got = direct(input);
    const auto want = backend(input);
    if (got != want && bad++ == 0) {
      ADD_FAILURE() << "first:" << hex(input) << ": direct "
                    << (got ? "converts" + hex(*got) : std::string("refuses")) << ", backend "
                    << (want ? "converts" + hex(*want) : std::string("refuses"));
    }
  }
  return bad;
}

// Well-formed text, one row a shape: each row alone, and each after ASCII
// stretches of 0 to 17 bytes, so that every character also meets the end of
// an eight-byte block at each of its bytes.
std::vector<std::string> well_formed_utf8() {
  const std::string rows[] = {
      "",
      "a",
      std::string(1, '\0'),
      "\x7F",
      "\xC2\x80",                  // U+0080
      "\xDF\xBF",                  // U+07FF
      "\xE0\xA0\x80",              // U+0800
      "\xE4\xB8\xAD\xE6\x96\x87",  // two Chinese characters
      "\xED\x9F\xBF",              // U+D7FF, below the surrogates
      "\xEE\x80\x80",              // U+E000, above them
      "\xEF\xBF\xBD",              // U+FFFD
      "\xEF\xBF\xBF",              // U+FFFF
      "\xF0\x90\x80\x80",          // U+10000
      "\xF0\x9F\x98\x80",          // an emoji
      "\xF4\x8F\xBF\xBF",          // U+10FFFF
      "\xE4\xB8\xAD"
      "abcdefgh"
      "\xF0\x9F\x98\x80"
      "12345678",
      std::string(9, '\0'),
  };
  std::vector<std::string> inputs;
  for (const std::string &row : rows) {
    for (std::size_t ascii = 0; ascii <= 17; ++ascii) {
      inputs.push_back(std::string(ascii, 'x') + row);
      inputs.push_back(std::string(ascii, 'x') + row + std::string(ascii, 'y'));
    }
  }
  return inputs;
}

// An ill-formed byte right after ASCII stretches of every length: the blocks
// copied whole must not carry it past.
TEST(DirectUtf8, AFaultAfterAnAsciiStretchIsRefused) {
  std::vector<std::string> inputs;
  for (std::size_t ascii = 0; ascii <= 24; ++ascii) {
    for (unsigned char fault : {0x80, 0xC1, 0xE4, 0xED, 0xF4, 0xF8}) {
      inputs.push_back(std::string(ascii, 'a') + static_cast<char>(fault) + std::string(9, 'b'));
    }
  }
  for (const std::string &text : inputs) EXPECT_FALSE(direct_units(text)) << hex(text);
}

std::vector<Units> well_formed_utf16() {
  const Units rows[] = {
      {},
      {0x0000},
      {0x0041, 0x007F},
      {0x0080, 0x07FF},
      {0x0800, 0x4E2D, 0xD7FF},
      {0xE000, 0xFFFD, 0xFFFF},
      {0xD800, 0xDC00},  // U+10000
      {0xD83D, 0xDE00},  // an emoji
      {0xDBFF, 0xDFFF},  // U+10FFFF
  };
  std::vector<Units> inputs;
  for (const Units &row : rows) {
    for (std::size_t ascii = 0; ascii <= 9; ++ascii) {
      Units text(ascii, 0x0078);
      text.insert(text.end(), row.begin(), row.end());
      inputs.push_back(text);
      text.insert(text.end(), ascii, 0x0079);
      inputs.push_back(text);
    }
  }
  return inputs;
}

// The direct conversion against the backend: the same output on the
// well-formed inputs, each of which the backend converts, and on every short
// sequence of boundary items and on random strings the same output or the
// same refusal.
template <class Input, class Direct, class Backend>
void expect_same_as_backend(const std::vector<Input> &well_formed,
                            const std::vector<Input> &every_short, const std::vector<Input> &random,
                            Direct direct, Backend backend) {
  for (const Input &input : well_formed) ASSERT_TRUE(backend(input)) << hex(input);
  EXPECT_EQ(disagreements(well_formed, direct, backend), 0u);
  EXPECT_EQ(disagreements(every_short, direct, backend), 0u);
  EXPECT_EQ(disagreements(random, direct, backend), 0u);
}

TEST(DirectUtf8, ConvertsAndRefusesAsTheStrictBackend) {
  expect_same_as_backend(well_formed_utf8(), charconv_inputs::every_utf8_sequence(4),
                         charconv_inputs::random_utf8_strings(20000, 5), direct_units,
                         backend_units);
}

TEST(DirectUtf16, ConvertsAndRefusesAsTheStrictBackend) {
  expect_same_as_backend(well_formed_utf16(), charconv_inputs::every_utf16_sequence(4),
                         charconv_inputs::random_utf16_strings(5000, 13), direct_bytes,
                         backend_bytes);
}

}  // namespace
