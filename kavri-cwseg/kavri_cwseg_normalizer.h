// Joins the lines of a text before it is segmented: drops the line breaks and
// blanks that separate nothing that must stay apart.  No other character is
// changed, replaced or inserted.
//
// Inside the text (the first and the last character always stay):
//   - a line break stays only when no line break follows it, and it stands
//     between two numerals or after a dot;
//   - a blank stays only between two numerals, between two letters, between
//     a letter and a line break, or after a dot.
// "Between" looks at the last character kept and the next source character.
#ifndef KAVRI_CWSEG_NORMALIZER_H
#define KAVRI_CWSEG_NORMALIZER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

enum class kavri_cwseg_char_class_t : uint8_t { none, line_break, blank, numeral, letter, dot };

// Character classes per character type.
template <class CharT>
struct kavri_cwseg_char_traits_t;

namespace kavri_cwseg_detail {

constexpr kavri_cwseg_char_class_t ClassifyAscii(uint32_t c) noexcept {
  using cls = kavri_cwseg_char_class_t;
  switch (c) {
    case 0x0D: case 0x0A: return cls::line_break;
    case 0x20: case 0x09: case 0x0B: case 0x0C: return cls::blank;
    case 0x2E: return cls::dot;
    default: break;
  }
  if (c >= '0' && c <= '9') return cls::numeral;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return cls::letter;
  return cls::none;
}

// Only line breaks and blanks are ever dropped, and all of them lie below 0x21.
constexpr bool MayBeDropped(uint32_t c) noexcept {
  return c <= 0x20 && (c == 0x20 || (c >= 0x09 && c <= 0x0D));
}

// The Chinese numerals counted as numerals in 16-bit text, sorted by value.
inline constexpr uint16_t kChineseNumerals[] = {
    0x4E00, 0x4E03, 0x4E07, 0x4E09, 0x4E5D, 0x4E8C, 0x4E94, 0x4EBF, 0x4EDF, 0x4F0D,
    0x4F70, 0x5104, 0x516B, 0x516D, 0x5341, 0x5343, 0x53C1, 0x56DB, 0x58F9, 0x62FE,
    0x634C, 0x67D2, 0x7396, 0x767E, 0x8086, 0x842C, 0x8D30, 0x9646, 0x96F6};
static_assert(std::size(kChineseNumerals) == 29, "the 29 Chinese numerals");

}  // namespace kavri_cwseg_detail

template <>
struct kavri_cwseg_char_traits_t<uint16_t> {
  static kavri_cwseg_char_class_t Classify(uint16_t c) noexcept {
    using cls = kavri_cwseg_char_class_t;
    if (c < 0x80) return kavri_cwseg_detail::ClassifyAscii(c);
    if (c >= 0xFF10 && c <= 0xFF19) return cls::numeral;
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return cls::letter;
    const auto &numerals = kavri_cwseg_detail::kChineseNumerals;
    return std::binary_search(std::begin(numerals), std::end(numerals), c) ? cls::numeral
                                                                           : cls::none;
  }
};

// UTF-8 text is classified byte by byte, as signed values: every byte of a
// multi-byte sequence is negative and so in no class.
template <>
struct kavri_cwseg_char_traits_t<char> {
  static kavri_cwseg_char_class_t Classify(char c) noexcept {
    const signed char value = static_cast<signed char>(c);
    return value < 0 ? kavri_cwseg_char_class_t::none
                     : kavri_cwseg_detail::ClassifyAscii(static_cast<uint32_t>(value));
  }
};

template <class CharT>
class kavri_cwseg_normalizer_t {
 public:
  using traits = kavri_cwseg_char_traits_t<CharT>;

  // Appends the kept characters of source[0, n) to `work`; n is at least 1.
  // Grows `work` by at most n characters (std::bad_alloc when it cannot).
  static void Normalizing(const CharT *source, size_t n, std::vector<CharT> &work) {
    const size_t start = work.size();
    work.resize(start + n);
    CharT *const out = work.data() + start;
    work.resize(start + NormalizeInto(source, n, out));
  }

 private:
  using cls = kavri_cwseg_char_class_t;

  static size_t NormalizeInto(const CharT *source, size_t n, CharT *out) {
    size_t kept = 0;
    out[kept++] = source[0];
    for (size_t i = 1; i + 1 < n; ++i) {
      const CharT cur = source[i];
      if (!kavri_cwseg_detail::MayBeDropped(static_cast<std::make_unsigned_t<CharT>>(cur)) ||
          Survives(Classify(cur), Classify(out[kept - 1]), Classify(source[i + 1]))) {
        out[kept++] = cur;
      }
    }
    if (n >= 2) out[kept++] = source[n - 1];
    return kept;
  }

  static cls Classify(CharT c) noexcept { return traits::Classify(c); }

  static bool Survives(cls cur, cls prev, cls next) noexcept {
    if (cur == cls::line_break) {
      if (next == cls::line_break) return false;
      return (prev == cls::numeral && next == cls::numeral) || prev == cls::dot;
    }
    if (cur == cls::blank) {
      return (prev == cls::numeral && next == cls::numeral) ||
             (prev == cls::letter && next == cls::letter) ||
             (prev == cls::letter && next == cls::line_break) || prev == cls::dot;
    }
    return true;
  }
};

#endif  // KAVRI_CWSEG_NORMALIZER_H
