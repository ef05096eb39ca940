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
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#if defined(_MSC_VER) && defined(_M_X64) && !defined(__GNUC__)
#include <intrin.h>
#endif

enum class kavri_cwseg_char_class_t : uint8_t { none, line_break, blank, numeral, letter, dot };

// Hears nothing of what joining drops: the recorder of the calls that need
// only the joined text, compiled away.
struct kavri_cwseg_no_drops_t {
  void Dropped(size_t /*kept*/) noexcept {}
};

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

// The class of every byte value, bytes 0x80 and above in none: one load where
// the tests above would be a chain of branches.
struct byte_classes_t {
  kavri_cwseg_char_class_t of[256] = {};
  constexpr byte_classes_t() {
    for (uint32_t c = 0; c < 0x80; ++c) of[c] = ClassifyAscii(c);
  }
};
inline constexpr byte_classes_t kByteClasses{};

// The Chinese numerals counted as numerals in 16-bit text, sorted by value.
inline constexpr uint16_t kChineseNumerals[] = {
    0x4E00, 0x4E03, 0x4E07, 0x4E09, 0x4E5D, 0x4E8C, 0x4E94, 0x4EBF, 0x4EDF, 0x4F0D,
    0x4F70, 0x5104, 0x516B, 0x516D, 0x5341, 0x5343, 0x53C1, 0x56DB, 0x58F9, 0x62FE,
    0x634C, 0x67D2, 0x7396, 0x767E, 0x8086, 0x842C, 0x8D30, 0x9646, 0x96F6};
static_assert(std::size(kChineseNumerals) == 29, "the 29 Chinese numerals");

// One bit for every value of a character's low 12 bits that some Chinese
// numeral has: the rest of Chinese text (all but about 1 in 140 characters)
// is told from the numerals by one load, without the search.
struct numeral_filter_t {
  static constexpr uint32_t kBits = 0x1000;
  uint64_t words[kBits / 64] = {};
  constexpr numeral_filter_t() {
    for (uint16_t numeral : kChineseNumerals) {
      const uint32_t bit = numeral & (kBits - 1);
      words[bit / 64] |= uint64_t{1} << (bit % 64);
    }
  }
  constexpr bool MayHold(uint16_t c) const noexcept {
    const uint32_t bit = c & (kBits - 1);
    return ((words[bit / 64] >> (bit % 64)) & 1) != 0;
  }
};
inline constexpr numeral_filter_t kNumeralFilter{};

}  // namespace kavri_cwseg_detail

template <>
struct kavri_cwseg_char_traits_t<uint16_t> {
  static kavri_cwseg_char_class_t Classify(uint16_t c) noexcept {
    using cls = kavri_cwseg_char_class_t;
    if (c < 0x80) return kavri_cwseg_detail::kByteClasses.of[c];
    if (c >= 0xFF10 && c <= 0xFF19) return cls::numeral;
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return cls::letter;
    if (!kavri_cwseg_detail::kNumeralFilter.MayHold(c)) return cls::none;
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
    return kavri_cwseg_detail::kByteClasses.of[static_cast<unsigned char>(c)];
  }
};

template <class CharT>
class kavri_cwseg_normalizer_t {
 public:
  using traits = kavri_cwseg_char_traits_t<CharT>;

  // Appends the kept characters of source[0, n) to `work`; n is at least 1.
  // Grows `work` by at most n characters (std::bad_alloc when it cannot).
  // `drops` hears of every dropped character, in text order, as the number
  // of characters kept before it (Dropped(kept)); it may throw std::bad_alloc.
  template <class Drops = kavri_cwseg_no_drops_t>
  static void Normalizing(const CharT *source, size_t n, std::vector<CharT> &work,
                          Drops &&drops = Drops{}) {
    const size_t start = work.size();
    work.resize(start + n);
    CharT *const out = work.data() + start;
    work.resize(start + NormalizeInto(source, n, out, drops));
  }

 private:
  using cls = kavri_cwseg_char_class_t;

  // Text is read in blocks of eight bytes, one character a lane, where a
  // 64-bit word holds the lanes in text order.
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_MSC_VER)
  static constexpr bool kBlocks = true;
#else
  static constexpr bool kBlocks = false;
#endif
  static constexpr size_t kLanes = sizeof(uint64_t) / sizeof(CharT);
  static constexpr int kLaneBits = 8 * sizeof(CharT);
  static constexpr uint64_t kLaneOnes = ~uint64_t{0} / ((uint64_t{1} << kLaneBits) - 1);
  static constexpr uint64_t kLaneHighBits = kLaneOnes << (kLaneBits - 1);

  // The high bit of every lane that holds a character below 0x21, where all
  // line breaks and blanks lie.  No carry crosses lanes.
  static uint64_t LowLanes(uint64_t block) noexcept {
    const uint64_t low_bits = block & ~kLaneHighBits;
    const uint64_t at_least_0x21 = low_bits + kLaneOnes * (kLaneHighBits / kLaneOnes - 0x21);
    return ~(at_least_0x21 | block) & kLaneHighBits;
  }

  // The lowest flagged lane; its flag is cleared.
  static size_t TakeLowestLane(uint64_t &flags) noexcept {
#if defined(__GNUC__)
    const size_t bit = static_cast<size_t>(__builtin_ctzll(flags));
#elif defined(_MSC_VER) && defined(_M_X64)
    unsigned long bit;
    _BitScanForward64(&bit, flags);
#else
    size_t bit = 0;
    while (((flags >> bit) & 1) == 0) ++bit;
#endif
    flags &= flags - 1;
    return bit / kLaneBits;
  }

  static cls Classify(CharT c) noexcept { return traits::Classify(c); }

  // Decides interior characters one at a time and appends those that stay.
  // Every character that is not decided stays, so the last one kept before
  // source[i] is source[i - 1] unless that one was decided too.
  template <class Drops>
  struct decider_t {
    size_t decided;    // the latest decided position (0: the first, kept)
    cls decided_prev;  // the class of the last character kept up to there
    Drops &drops;

    void Decide(const CharT *source, size_t i, CharT *out, size_t &kept) noexcept {
      const cls cur = Classify(source[i]);
      // A select, not a branch: which way it goes follows the text.
      const uint8_t chained = static_cast<uint8_t>(0u - static_cast<uint8_t>(decided + 1 == i));
      const cls prev = static_cast<cls>(
          (static_cast<uint8_t>(decided_prev) & chained) |
          (static_cast<uint8_t>(Classify(source[i - 1])) & static_cast<uint8_t>(~chained)));
      const bool keep = kKeeps.at[Index(cur, prev, Classify(source[i + 1]))];
      out[kept] = source[i];
      if (!keep) drops.Dropped(kept);
      kept += keep;
      decided = i;
      decided_prev = keep ? cur : prev;
    }
  };

  template <class Drops>
  static size_t NormalizeInto(const CharT *source, size_t n, CharT *out, Drops &drops) {
    size_t kept = 0;
    out[kept++] = source[0];
    decider_t<Drops> decider{0, Classify(source[0]), drops};
    // The interior is [1, last).  A block without a character below 0x21 is
    // copied whole; in the others those characters are decided one by one
    // and the runs between them copied.  Each copy writes a whole block at
    // `kept`, so the blocks stop one block before `last`.
    const size_t last = n - 1;
    size_t i = 1;
    if constexpr (kBlocks) {
      for (; i + 2 * kLanes <= last; i += kLanes) {
        uint64_t block;
        std::memcpy(&block, source + i, sizeof block);
        uint64_t flags = LowLanes(block);
        size_t from = 0;
        while (flags != 0) {
          const size_t lane = TakeLowestLane(flags);
          std::memcpy(out + kept, source + i + from, sizeof block);
          kept += lane - from;
          decider.Decide(source, i + lane, out, kept);
          from = lane + 1;
        }
        std::memcpy(out + kept, source + i + from, sizeof block);
        kept += kLanes - from;
      }
    }
    for (; i < last; ++i) decider.Decide(source, i, out, kept);
    if (n >= 2) out[kept++] = source[n - 1];
    return kept;
  }

  static constexpr bool Survives(cls cur, cls prev, cls next) noexcept {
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

  // Survives for every three classes, looked up rather than branched on.
  static constexpr size_t kClasses = 6;
  static_assert(static_cast<size_t>(cls::dot) + 1 == kClasses, "every class has a row");
  static constexpr size_t Index(cls cur, cls prev, cls next) noexcept {
    return (static_cast<size_t>(cur) * kClasses + static_cast<size_t>(prev)) * kClasses +
           static_cast<size_t>(next);
  }
  struct survives_table_t {
    bool at[kClasses * kClasses * kClasses] = {};
    constexpr survives_table_t() {
      for (size_t c = 0; c < kClasses; ++c)
        for (size_t p = 0; p < kClasses; ++p)
          for (size_t x = 0; x < kClasses; ++x)
            at[Index(cls(c), cls(p), cls(x))] = Survives(cls(c), cls(p), cls(x));
    }
  };
  static constexpr survives_table_t kKeeps{};
};

#endif  // KAVRI_CWSEG_NORMALIZER_H
