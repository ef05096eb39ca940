// Hostile text for comparing the fast engine with friso: random mixes of the
// lexicon's own words, Latin letters of both cases and widths, digits and
// units, kept and other punctuation, blanks and line breaks, ill-formed
// UTF-8, and runs of one class longer than friso's 64-byte word buffer.
// Deterministic for a seed on every platform (its own generator, no
// library distribution).
#ifndef KAVRI_TESTS_FAST_HOSTILE_TEXT_H
#define KAVRI_TESTS_FAST_HOSTILE_TEXT_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace fast_test {

// The words of one lexicon file: the text before the first '/', comments and
// empty lines left out.
inline std::vector<std::string> LexiconWords(const std::string &path) {
  std::vector<std::string> words;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    words.push_back(line.substr(0, line.find('/')));
  }
  return words;
}

class hostile_text_t {
 public:
  // `dict_dir` ends with '/': the configuration's lexicon folder.
  hostile_text_t(const std::string &dict_dir, uint64_t seed) : state_(seed * 2 + 1) {
    for (const char *file : {"lex-main.lex", "lex-main-hant.lex", "lex-admin.lex", "lex-chars.lex",
                             "lex-flname.lex"}) {
      for (std::string &w : LexiconWords(dict_dir + file)) han_.push_back(std::move(w));
    }
    for (const char *file : {"lex-cemixed.lex", "lex-ecmixed.lex", "lex-en-pun.lex",
                             "lex-units.lex", "lex-stopword.lex"}) {
      for (std::string &w : LexiconWords(dict_dir + file)) special_.push_back(std::move(w));
    }
  }

  bool Loaded() const { return han_.size() > 1000 && special_.size() > 100; }

  // One text of about `pieces` pieces.
  std::string Text(unsigned pieces) {
    std::string text;
    for (unsigned i = 0; i < pieces; ++i) Piece(text);
    return text;
  }

  // Exactly `chars` Chinese characters and nothing else: the lexicon's
  // words of three-byte characters run together.
  std::string ChineseRun(unsigned chars) {
    std::string run;
    while (run.size() < 3 * size_t{chars}) {
      const std::string &word = han_[Below(static_cast<unsigned>(han_.size()))];
      bool chinese = !word.empty() && word.size() % 3 == 0;
      for (size_t i = 0; chinese && i < word.size(); i += 3) {
        const unsigned char lead = static_cast<unsigned char>(word[i]);
        chinese = lead >= 0xE4 && lead <= 0xE9;  // U+4000 to U+9FFF
      }
      if (chinese) run += word;
    }
    run.resize(3 * size_t{chars});
    return run;
  }

 private:
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

  static void Utf8(std::string &out, uint32_t u) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }

  // Upper-cases ASCII letters of a word at random, or widens them.
  void Disguise(std::string &out, const std::string &word) {
    const unsigned how = Below(4);
    for (unsigned char c : word) {
      if (how == 1 && c >= 'a' && c <= 'z') {
        out += static_cast<char>(c - 32);
      } else if (how == 2 && c >= 0x21 && c <= 0x7E) {
        Utf8(out, 0xFF00 + c - 0x20);
      } else {
        out += static_cast<char>(c);
      }
    }
  }

  void Run(std::string &out, unsigned length, const char *alphabet, unsigned size) {
    for (unsigned i = 0; i < length; ++i) out += alphabet[Below(size)];
  }

  void Piece(std::string &out) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char kDigits[] = "0123456789";
    static const char kKept[] = "@%.#&+";
    static const char kPunct[] = "!\"$'()*,-/:;<=>?[\\]^_`{|}~@%.#&+";
    static const char *const kIllFormed[] = {"\x80",
                                             "\xBF",
                                             "\xC0",
                                             "\xC1\x81",
                                             "\xC0\xB1",
                                             "\xC3",
                                             "\xE4\xB8",
                                             "\xE4",
                                             "\xE0\x81",
                                             "\xEF\xBC",
                                             "\xF0\x9F\x98\x80",
                                             "\xF0",
                                             "\xF8\x88\x80\x80\x80",
                                             "\xFC",
                                             "\xFE",
                                             "\xFF",
                                             ("\xFF"
                                              "abcdefg"),
                                             "\xE4\x41\x42",
                                             "\xED\xA0\x80",
                                             "\xC2\xA0",
                                             "\xE2\x80\x8B"};
    switch (Below(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        out += han_[Below(static_cast<unsigned>(han_.size()))];
        break;
      case 6:
        Disguise(out, special_[Below(static_cast<unsigned>(special_.size()))]);
        break;
      case 7:
        Run(out, 1 + Below(Below(8) == 0 ? 200 : 8), kLetters, 52);
        break;
      case 8:
        Run(out, 1 + Below(Below(8) == 0 ? 100 : 6), kDigits, 10);
        if (Below(2) == 0) out += '.', Run(out, 1 + Below(4), kDigits, 10);
        break;
      case 9:
        Run(out, 1 + Below(3), kKept, 6);
        break;
      case 10:
        Run(out, 1 + Below(3), kPunct, sizeof kPunct - 1);
        break;
      case 11: {
        static const char *const kBlanks[] = {" ", "\n", "\t", "\r", "\xE3\x80\x80", "  \n"};
        out += kBlanks[Below(6)];
        break;
      }
      case 12: {
        // Full-width letters, digits and punctuation, and CJK punctuation.
        const unsigned n = 1 + Below(Below(6) == 0 ? 30 : 4);
        for (unsigned i = 0; i < n; ++i) {
          const unsigned pick = Below(3);
          Utf8(out, pick == 0   ? 0xFF01 + Below(94)
                    : pick == 1 ? 0xFF10 + Below(10)
                                : 0x3001 + Below(0x1F));
        }
        break;
      }
      case 13:
        out += kIllFormed[Below(sizeof kIllFormed / sizeof kIllFormed[0])];
        break;
      case 14: {
        // A long run of Chinese characters, or of one character.
        const unsigned n = 10 + Below(40);
        const std::string one = han_[Below(static_cast<unsigned>(han_.size()))];
        for (unsigned i = 0; i < n; ++i) {
          out += Below(3) == 0 ? one : han_[Below(static_cast<unsigned>(han_.size()))];
        }
        break;
      }
      case 15: {
        // Other scripts and symbols: kana, hangul, Latin-1, CJK ranges at their edges.
        static const uint32_t kOther[] = {0x3042, 0x30A2, 0xAC00, 0x00E9, 0x2E80, 0x2EFF, 0x2F00,
                                          0x31C0, 0x3300, 0x33FF, 0x3400, 0x4DC0, 0x9FBF, 0x9FC0,
                                          0xF900, 0xFE30, 0xFE4F, 0x2103, 0x00B0, 0xFF5E, 0xFF65};
        Utf8(out, kOther[Below(sizeof kOther / sizeof kOther[0])]);
        break;
      }
      default:
        // Letters or digits glued to Chinese on either side.
        out += han_[Below(static_cast<unsigned>(han_.size()))];
        Run(out, 1 + Below(5), Below(2) ? kLetters : kDigits, Below(2) ? 52 : 10);
        break;
    }
  }

  uint64_t state_;
  std::vector<std::string> han_;
  std::vector<std::string> special_;
};

}  // namespace fast_test

#endif  // KAVRI_TESTS_FAST_HOSTILE_TEXT_H
