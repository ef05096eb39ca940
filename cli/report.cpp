// The three output formats.  Each builds a piece's output in a string and
// writes it whole.
#include "report.h"

#include <algorithm>
#include <string>
#include <vector>

namespace cwseg {
namespace {

// Most frequent first; among equals the library's ascending byte order is
// kept, since the sort is stable.
std::vector<word_t> ByFrequency(const std::vector<word_t> &words) {
  std::vector<word_t> sorted = words;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const word_t &a, const word_t &b) { return a.freq > b.freq; });
  return sorted;
}

void AppendHex(std::string &out, unsigned char byte) {
  static const char kDigits[] = "0123456789abcdef";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// Text and TSV: one word per line and tab between columns, so a blank or a
// line break that the library keeps as a word is shown escaped.
std::string Escaped(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\x";
          AppendHex(out, byte);
        } else {
          out += c;
        }
    }
  }
  return out;
}

// A JSON string: quotes, backslashes and control characters escaped, UTF-8
// passed through (the text has been checked or repaired before segmenting).
std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      AppendHex(out, byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

class writer_t : public report_t {
 public:
  writer_t(const report_shape_t &shape, std::FILE *out) : shape_(shape), out_(out) {}

 protected:
  void Write(const std::string &text) { std::fwrite(text.data(), 1, text.size(), out_); }

  const report_shape_t shape_;

 private:
  std::FILE *out_;
};

// Aligned columns for a person: frequency and part of speech right-aligned,
// the word last so that wide characters do not upset the alignment.
class text_report_t : public writer_t {
 public:
  using writer_t::writer_t;

  void Piece(const piece_t &piece, const segmented_t &result) override {
    std::string out;
    if (shape_.labelled) {
      if (pieces_++ > 0) out += '\n';
      out += "==> " + Escaped(Label(piece)) + " <==\n";
    }
    if (shape_.raw) {
      if (!result.words.empty()) out += "pos  word\n";
      for (const word_t &word : result.words) out += Row({word.pos}, 3, word.text);
    } else {
      const int width = std::max<int>(4, std::to_string(result.max_freq).size());
      if (!result.words.empty()) out += Pad("freq", width) + "  pos  word\n";
      for (const word_t &word : ByFrequency(result.words)) {
        out += Row({word.freq, word.pos}, width, word.text);
      }
      out += "total " + std::to_string(result.sum_freq) + ", distinct " +
             std::to_string(result.words.size()) + ", max " + std::to_string(result.max_freq) +
             "\n";
    }
    Write(out);
  }

 private:
  static std::string Pad(const std::string &cell, int width) {
    return std::string(std::max<int>(0, width - static_cast<int>(cell.size())), ' ') + cell;
  }
  // The numbers, the first `first_width` wide and the rest 3 wide, then the
  // word.
  static std::string Row(std::initializer_list<uint32_t> numbers, int first_width,
                         const std::string &word) {
    std::string row;
    int width = first_width;
    for (const uint32_t number : numbers) {
      row += Pad(std::to_string(number), width) + "  ";
      width = 3;
    }
    return row + Escaped(word) + "\n";
  }

  unsigned pieces_ = 0;
};

// A header line, then one row per word: [source [line]] word [freq] pos.
class tsv_report_t : public writer_t {
 public:
  using writer_t::writer_t;

  void Begin() override {
    Write(LabelColumns("source", "line") + (shape_.raw ? "word\tpos\n" : "word\tfreq\tpos\n"));
  }

  void Piece(const piece_t &piece, const segmented_t &result) override {
    const std::string label = LabelColumns(Escaped(piece.source), std::to_string(piece.line));
    std::string out;
    if (shape_.raw) {
      for (const word_t &word : result.words) {
        out += label + Escaped(word.text) + "\t" + std::to_string(word.pos) + "\n";
      }
    } else {
      for (const word_t &word : ByFrequency(result.words)) {
        out += label + Escaped(word.text) + "\t" + std::to_string(word.freq) + "\t" +
               std::to_string(word.pos) + "\n";
      }
    }
    Write(out);
  }

 private:
  std::string LabelColumns(const std::string &source, const std::string &line) const {
    if (!shape_.labelled) return {};
    return shape_.lines ? source + "\t" + line + "\t" : source + "\t";
  }
};

// One document: {"pieces": [{"source": ..., ["line": ...,] ..., "words": [...]}]},
// the same shape for one piece or many.
class json_report_t : public writer_t {
 public:
  using writer_t::writer_t;

  void Begin() override { Write("{\n  \"pieces\": ["); }

  void Piece(const piece_t &piece, const segmented_t &result) override {
    std::string out = pieces_++ > 0 ? ",\n" : "\n";
    out += "    {\"source\": " + JsonString(piece.source);
    if (shape_.lines) out += ", \"line\": " + std::to_string(piece.line);
    if (!shape_.raw) {
      out += ", \"count\": " + std::to_string(result.words.size()) +
             ", \"sum_freq\": " + std::to_string(result.sum_freq) +
             ", \"max_freq\": " + std::to_string(result.max_freq);
    }
    out += ", \"words\": [";
    const std::vector<word_t> words = shape_.raw ? result.words : ByFrequency(result.words);
    for (size_t i = 0; i < words.size(); ++i) {
      out += i > 0 ? ",\n      " : "\n      ";
      out += "{\"word\": " + JsonString(words[i].text);
      if (!shape_.raw) out += ", \"freq\": " + std::to_string(words[i].freq);
      out += ", \"pos\": " + std::to_string(words[i].pos) + "}";
    }
    out += words.empty() ? "]}" : "\n    ]}";
    Write(out);
  }

  void End() override { Write(pieces_ > 0 ? "\n  ]\n}\n" : "]\n}\n"); }

 private:
  unsigned pieces_ = 0;
};

}  // namespace

std::unique_ptr<report_t> MakeReport(const report_shape_t &shape, std::FILE *out) {
  switch (shape.format) {
    case output_format::tsv:
      return std::make_unique<tsv_report_t>(shape, out);
    case output_format::json:
      return std::make_unique<json_report_t>(shape, out);
    case output_format::text:
      break;
  }
  return std::make_unique<text_report_t>(shape, out);
}

}  // namespace cwseg
