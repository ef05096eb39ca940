// Generated inputs for comparing conversions with a reference: every short
// sequence over the bytes (units) at which the rules of UTF-8 (UTF-16)
// change, and deterministic random strings that mix them with well-formed
// characters and ASCII stretches of every length; and the hex that failure
// messages show them in.
#ifndef KAVRI_TESTS_CHARCONV_INPUTS_H
#define KAVRI_TESTS_CHARCONV_INPUTS_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace charconv_inputs {

using Units = std::vector<uint16_t>;

// The edges of Table 3-7's ranges, and one byte from inside each.
// clang-format off
inline constexpr unsigned char kBoundaryBytes[] = {
    0x00, 0x41, 0x7F,                    // ASCII
    0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,  // trailing bytes, split where second bytes split
    0xC0, 0xC1, 0xC2, 0xDF,              // overlong and two-byte leads
    0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF,  // three-byte leads
    0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF,  // four-byte leads and never-leads
};
inline constexpr uint16_t kBoundaryUnits[] = {
    0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,  // one to three UTF-8 bytes
    0xD800, 0xDBFF, 0xDC00, 0xDFFF,                          // high and low surrogates
    0xE000, 0xFFFD, 0xFFFE, 0xFFFF,
};
// clang-format on

// Every sequence of 1 to max_length items drawn from the alphabet.
template <class Out, class Item, std::size_t N>
std::vector<Out> every_sequence(const Item (&alphabet)[N], std::size_t max_length) {
  std::vector<Out> all;
  std::vector<Out> shorter = {Out()};
  for (std::size_t length = 1; length <= max_length; ++length) {
    std::vector<Out> longer;
    for (const Out &prefix : shorter) {
      for (const Item item : alphabet) {
        Out next = prefix;
        next.push_back(static_cast<typename Out::value_type>(item));
        longer.push_back(next);
      }
    }
    all.insert(all.end(), longer.begin(), longer.end());
    shorter.swap(longer);
  }
  return all;
}

inline std::vector<std::string> every_utf8_sequence(std::size_t max_length) {
  return every_sequence<std::string>(kBoundaryBytes, max_length);
}

inline std::vector<Units> every_utf16_sequence(std::size_t max_length) {
  return every_sequence<Units>(kBoundaryUnits, max_length);
}

// The same numbers on every platform and library (unlike <random>'s
// distributions).
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t below(uint32_t bound) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) % bound;
  }

 private:
  uint32_t state_;
};

inline std::vector<std::string> random_utf8_strings(std::size_t count, uint32_t seed) {
  static const char *const kWellFormed[] = {
      "\xE4\xB8\xAD", "\xC3\xA9",     "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
      "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBD",
  };
  Lcg rng(seed);
  std::vector<std::string> strings;
  for (std::size_t i = 0; i < count; ++i) {
    std::string s;
    const uint32_t pieces = rng.below(24);
    for (uint32_t k = 0; k < pieces; ++k) {
      switch (rng.below(3)) {
        case 0:
          s += static_cast<char>(kBoundaryBytes[rng.below(std::size(kBoundaryBytes))]);
          break;
        case 1:
          s += kWellFormed[rng.below(std::size(kWellFormed))];
          break;
        default:
          s.append(rng.below(20), static_cast<char>('a' + rng.below(26)));
          break;
      }
    }
    strings.push_back(s);
  }
  return strings;
}

inline std::vector<Units> random_utf16_strings(std::size_t count, uint32_t seed) {
  Lcg rng(seed);
  std::vector<Units> strings;
  for (std::size_t i = 0; i < count; ++i) {
    Units s;
    const uint32_t pieces = rng.below(24);
    for (uint32_t k = 0; k < pieces; ++k) {
      switch (rng.below(3)) {
        case 0:
          s.push_back(kBoundaryUnits[rng.below(std::size(kBoundaryUnits))]);
          break;
        case 1:  // a pair
          s.push_back(static_cast<uint16_t>(0xD800 + rng.below(0x400)));
          s.push_back(static_cast<uint16_t>(0xDC00 + rng.below(0x400)));
          break;
        default:
          s.insert(s.end(), rng.below(8), static_cast<uint16_t>(0x4E00 + rng.below(0x5000)));
          break;
      }
    }
    strings.push_back(s);
  }
  return strings;
}

// " e4 b8" for bytes, " d800 61" for units.
template <class Items>
std::string hex(const Items &items) {
  std::ostringstream out;
  out << std::hex;
  for (auto item : items) {
    out << ' ' << static_cast<unsigned>(static_cast<std::make_unsigned_t<decltype(item)>>(item));
  }
  return out.str();
}

}  // namespace charconv_inputs

#endif  // KAVRI_TESTS_CHARCONV_INPUTS_H
