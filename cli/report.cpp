// The output formats.  Each renders a piece's output into a string, which
// the writer puts out whole.
#include "report.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace cwseg {
namespace {

// The words in text order.
std::vector<const word_t *> InOrder(const std::vector<word_t> &words) {
  std::vector<const word_t *> order;
  order.reserve(words.size());
  for (const word_t &word : words) order.push_back(&word);
  return order;
}

// Most frequent first; among equals the library's ascending byte order is
// kept, since the sort is stable.
std::vector<const word_t *> ByFrequency(const std::vector<word_t> &words) {
  std::vector<const word_t *> sorted = InOrder(words);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const word_t *a, const word_t *b) { return a->freq > b->freq; });
  return sorted;
}

void AppendNumber(std::string &out, uint64_t number) {
  char digits[20];
  size_t length = 0;
  do {
    digits[length++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (length > 0) out += digits[--length];
}

void AppendHex(std::string &out, unsigned char byte) {
  static const char kDigits[] = "0123456789abcdef";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// Text and TSV: one word per line and tab between columns, so a blank or a
// line break that the library keeps as a word is shown escaped.
void AppendEscaped(std::string &out, std::string_view text) {
  // Runs of bytes that stand for themselves go out at once.
  size_t plain = 0;
  while (plain < text.size()) {
    const auto byte = static_cast<unsigned char>(text[plain]);
    if (byte < 0x20 || byte == 0x7F || byte == '\\') break;
    ++plain;
  }
  out.append(text.data(), plain);
  for (const char c : text.substr(plain)) {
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
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

// A JSON string: quotes, backslashes and control characters escaped, UTF-8
// passed through (the text has been checked or repaired before segmenting).
void AppendJsonString(std::string &out, std::string_view text) {
  out += '"';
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
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

std::string Pad(const std::string &cell, int width) {
  return std::string(std::max<int>(0, width - static_cast<int>(cell.size())), ' ') + cell;
}

void AppendPadded(std::string &out, uint64_t number, int width) {
  const size_t start = out.size();
  AppendNumber(out, number);
  const int digits = static_cast<int>(out.size() - start);
  if (digits < width) out.insert(start, static_cast<size_t>(width - digits), ' ');
}

// Aligned columns for a person: frequency and part of speech right-aligned,
// the word last so that wide characters do not upset the alignment.
class text_report_t : public report_t {
 public:
  explicit text_report_t(const report_shape_t &shape) : shape_(shape) {}

  void Piece(const piece_t &piece, const segmented_t &result, std::string &out) const override {
    if (shape_.labelled) out += "==> " + Escaped(Label(piece)) + " <==\n";
    if (!shape_.raw) {
      out += Table(result);
      return;
    }
    if (!result.words.empty()) out += "pos  word\n";
    for (const word_t &word : result.words) Row(out, {word.pos}, 3, result.Text(word));
  }

  std::string Between() const override { return shape_.labelled ? "\n" : ""; }

  std::string Total(const segmented_t &sum, uint64_t /*pieces*/) const override {
    return Table(sum);
  }

 private:
  static std::string Table(const segmented_t &result) {
    std::string out;
    const int width = std::max<int>(4, std::to_string(result.max_freq).size());
    if (!result.words.empty()) out += Pad("freq", width) + "  pos  word\n";
    for (const word_t *word : ByFrequency(result.words)) {
      Row(out, {word->freq, word->pos}, width, result.Text(*word));
    }
    return out + "total " + std::to_string(result.sum_freq) + ", distinct " +
           std::to_string(result.words.size()) + ", max " + std::to_string(result.max_freq) + "\n";
  }

  // The numbers, the first `first_width` wide and the rest 3 wide, then the
  // word.
  static void Row(std::string &out, std::initializer_list<uint64_t> numbers, int first_width,
                  std::string_view word) {
    int width = first_width;
    for (const uint64_t number : numbers) {
      AppendPadded(out, number, width);
      out += "  ";
      width = 3;
    }
    AppendEscaped(out, word);
    out += '\n';
  }

  const report_shape_t shape_;
};

// A header line, then one row per word: [source [line]] word [freq] pos.
class tsv_report_t : public report_t {
 public:
  explicit tsv_report_t(const report_shape_t &shape) : shape_(shape) {}

  std::string Begin() const override {
    if (shape_.offsets) return LabelColumns("source", "line") + "word\tpos\tstart\tend\n";
    return LabelColumns("source", "line") + (shape_.raw ? "word\tpos\n" : "word\tfreq\tpos\n");
  }

  void Piece(const piece_t &piece, const segmented_t &result, std::string &out) const override {
    const std::string label = LabelColumns(Escaped(piece.source), std::to_string(piece.line));
    if (!shape_.raw) {
      Rows(label, result, out);
      return;
    }
    for (const word_t &word : result.words) {
      out += label;
      AppendEscaped(out, result.Text(word));
      out += '\t';
      AppendNumber(out, word.pos);
      if (shape_.offsets) {
        out += '\t';
        AppendNumber(out, word.start);
        out += '\t';
        AppendNumber(out, word.end);
      }
      out += '\n';
    }
  }

  std::string Total(const segmented_t &sum, uint64_t /*pieces*/) const override {
    std::string out;
    Rows("", sum, out);
    return out;
  }

 private:
  static void Rows(const std::string &label, const segmented_t &result, std::string &out) {
    for (const word_t *word : ByFrequency(result.words)) {
      out += label;
      AppendEscaped(out, result.Text(*word));
      out += '\t';
      AppendNumber(out, word->freq);
      out += '\t';
      AppendNumber(out, word->pos);
      out += '\n';
    }
  }

  std::string LabelColumns(const std::string &source, const std::string &line) const {
    if (!shape_.labelled || shape_.total) return {};
    return shape_.lines ? source + "\t" + line + "\t" : source + "\t";
  }

  const report_shape_t shape_;
};

// Where the words of a JSON result go: one a line in a document, all on
// the object's line in JSON lines.
struct json_layout_t {
  const char *before_first;
  const char *between;
  const char *after_last;
};
constexpr json_layout_t kJsonIndented{"\n      ", ",\n      ", "\n    "};
constexpr json_layout_t kJsonOneLine{"", ", ", ""};

// The members of a JSON object for a result: [counts,] "words": [...].
std::string JsonResult(const segmented_t &result, bool raw, bool offsets,
                       const json_layout_t &layout) {
  std::string out;
  if (!raw) {
    out += ", \"count\": " + std::to_string(result.words.size()) +
           ", \"sum_freq\": " + std::to_string(result.sum_freq) +
           ", \"max_freq\": " + std::to_string(result.max_freq);
  }
  out += ", \"words\": [";
  const std::vector<const word_t *> words = raw ? InOrder(result.words) : ByFrequency(result.words);
  for (size_t i = 0; i < words.size(); ++i) {
    out += i > 0 ? layout.between : layout.before_first;
    out += "{\"word\": ";
    AppendJsonString(out, result.Text(*words[i]));
    if (!raw) {
      out += ", \"freq\": ";
      AppendNumber(out, words[i]->freq);
    }
    out += ", \"pos\": ";
    AppendNumber(out, words[i]->pos);
    if (offsets) {
      out += ", \"start\": ";
      AppendNumber(out, words[i]->start);
      out += ", \"end\": ";
      AppendNumber(out, words[i]->end);
    }
    out += '}';
  }
  if (!words.empty()) out += layout.after_last;
  return out + "]";
}

std::string JsonPieceHead(const piece_t &piece, bool lines) {
  std::string out = "{\"source\": " + JsonString(piece.source);
  if (lines) out += ", \"line\": " + std::to_string(piece.line);
  return out;
}

// One document: {"pieces": [{"source": ..., ["line": ...,] ..., "words": [...]}]},
// the same shape for one piece or many; with --total {"total": {...}}.
class json_report_t : public report_t {
 public:
  explicit json_report_t(const report_shape_t &shape) : shape_(shape) {}

  std::string Begin() const override { return shape_.total ? "" : "{\n  \"pieces\": ["; }

  void Piece(const piece_t &piece, const segmented_t &result, std::string &out) const override {
    out += "\n    " + JsonPieceHead(piece, shape_.lines) +
           JsonResult(result, shape_.raw, shape_.offsets, kJsonIndented) + "}";
  }

  std::string Between() const override { return ","; }

  std::string End(uint64_t pieces) const override {
    if (shape_.total) return "";
    return pieces > 0 ? "\n  ]\n}\n" : "]\n}\n";
  }

  std::string Total(const segmented_t &sum, uint64_t pieces) const override {
    return "{\n  \"total\": {\"pieces\": " + std::to_string(pieces) +
           JsonResult(sum, false, false, kJsonIndented) + "}\n}\n";
  }

 private:
  const report_shape_t shape_;
};

// One object a line, written as soon as its piece is done; with --total
// one line at the end.
class jsonl_report_t : public report_t {
 public:
  explicit jsonl_report_t(const report_shape_t &shape) : shape_(shape) {}

  void Piece(const piece_t &piece, const segmented_t &result, std::string &out) const override {
    out += JsonPieceHead(piece, shape_.lines) +
           JsonResult(result, shape_.raw, shape_.offsets, kJsonOneLine) + "}\n";
  }

  std::string Total(const segmented_t &sum, uint64_t pieces) const override {
    return "{\"pieces\": " + std::to_string(pieces) + JsonResult(sum, false, false, kJsonOneLine) +
           "}\n";
  }

 private:
  const report_shape_t shape_;
};

// Appends `count` words joined by `delimiter`, a delimiter before the first
// too unless `first`; `bytes(i)` gives word i's address and `size(i)` its
// length.  Written in place, one resize for them all, since this is the
// words format's whole output.
template <class Bytes, class Size>
void AppendJoined(std::string &out, size_t count, bool first, const std::string &delimiter,
                  Bytes bytes, Size size) {
  if (count == 0) return;
  size_t total = (count - (first ? 1 : 0)) * delimiter.size();
  for (size_t i = 0; i < count; ++i) total += size(i);
  const size_t at = out.size();
  out.resize(at + total);
  char *to = &out[at];
  const bool one_byte = delimiter.size() == 1;  // the usual blank: a store, not a copy
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 || !first) {
      if (one_byte) {
        *to++ = delimiter[0];
      } else {
        to = CopyBytes(to, delimiter.data(), delimiter.size());
      }
    }
    to = CopyBytes(to, bytes(i), size(i));
  }
}

// The text back: each input line as one output line, its words joined by
// the delimiter, so that the output lines up with the input.
class words_report_t : public report_t {
 public:
  explicit words_report_t(const report_shape_t &shape) : shape_(shape) {}

  void Piece(const piece_t & /*piece*/, const segmented_t &result,
             std::string &out) const override {
    const std::vector<word_t> &words = result.words;
    AppendJoined(
        out, words.size(), true, shape_.delimiter,
        [&](size_t i) { return result.text.data() + words[i].at; },
        [&](size_t i) { return words[i].size; });
    out += '\n';
  }

  bool TakesItems() const override { return true; }

  void PieceItems(const kavri_cwseg_rawword_t *items, uint64_t count, bool first,
                  std::string &out) const override {
    AppendJoined(
        out, count, first, shape_.delimiter,
        [items](size_t i) { return static_cast<const char *>(items[i].word); },
        [items](size_t i) { return items[i].length; });
  }

  void EndItems(std::string &out) const override { out += '\n'; }

  bool KeepsEmptyLines() const override { return true; }
  std::string Refused(const piece_t & /*piece*/) const override { return "\n"; }

  std::string Total(const segmented_t & /*sum*/, uint64_t /*pieces*/) const override {
    return {};  // the options refuse --total with this format
  }

 private:
  const report_shape_t shape_;
};

}  // namespace

std::unique_ptr<report_t> MakeReport(const report_shape_t &shape) {
  switch (shape.format) {
    case output_format::tsv:
      return std::make_unique<tsv_report_t>(shape);
    case output_format::json:
      return std::make_unique<json_report_t>(shape);
    case output_format::jsonl:
      return std::make_unique<jsonl_report_t>(shape);
    case output_format::words:
      return std::make_unique<words_report_t>(shape);
    case output_format::text:
      break;
  }
  return std::make_unique<text_report_t>(shape);
}

}  // namespace cwseg
