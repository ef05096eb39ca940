// Input: bytes in, pieces out.  The byte-order mark is taken off here, so
// that the library never sees it as a character of the text.
#include "input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform.h"

namespace cwseg {
namespace {

constexpr char kStandardInput[] = "(standard input)";

struct file_closer_t {
  void operator()(std::FILE *file) const { std::fclose(file); }
};

// Reads the whole content of `name` into `bytes`; 0, or the errno value of
// the failure (taken before the file is closed, which may change errno).
int ReadAll(const std::string &name, std::string &bytes) {
  std::unique_ptr<std::FILE, file_closer_t> owned;
  std::FILE *file = stdin;
  if (name != "-") {
    owned.reset(OpenForReading(name));
    if (!owned) return errno;
    file = owned.get();
  }
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  return std::ferror(file) != 0 ? errno : 0;
}

bool StartsWith(const std::string &bytes, const char *mark) {
  return bytes.compare(0, std::strlen(mark), mark) == 0;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16leMark[] = "\xFF\xFE";
constexpr char kUtf16beMark[] = "\xFE\xFF";

// Settles the encoding and drops a byte-order mark that agrees with it.
// False when the mark contradicts an encoding given on the command line.
bool TakeByteOrderMark(std::string &bytes, input_encoding &from) {
  struct mark_t {
    const char *bytes;
    input_encoding encoding;
  };
  static const mark_t kMarks[] = {{kUtf8Mark, input_encoding::utf8},
                                  {kUtf16leMark, input_encoding::utf16le},
                                  {kUtf16beMark, input_encoding::utf16be}};
  for (const mark_t &mark : kMarks) {
    if (!StartsWith(bytes, mark.bytes)) continue;
    if (from == input_encoding::auto_detect) from = mark.encoding;
    if (from == mark.encoding) {
      bytes.erase(0, std::strlen(mark.bytes));
      return true;
    }
    // A UTF-16 mark of the other byte order would make the library read the
    // text swapped; a UTF-8 mark under --from utf-16 is just two units.
    if (mark.encoding != input_encoding::utf8 && from != input_encoding::utf8) return false;
  }
  if (from == input_encoding::auto_detect) from = input_encoding::utf8;
  return true;
}

// Assembling each unit from its two bytes gives the machine's order on any
// machine: no swap is needed after this.
utf16_t DecodeUtf16(const std::string &bytes, bool little_endian) {
  utf16_t units(bytes.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]));
    const auto second = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i + 1]));
    units[i] = little_endian ? static_cast<uint16_t>(first | (second << 8))
                             : static_cast<uint16_t>((first << 8) | second);
  }
  return units;
}

// Cuts a text into its non-empty lines, each without LF or CR LF.
template <class Text>
void AppendLines(const Text &text, const std::string &source, std::vector<piece_t> &pieces) {
  using unit_t = typename Text::value_type;
  const auto lf = static_cast<unit_t>('\n');
  const auto cr = static_cast<unit_t>('\r');
  uint64_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    ++number;
    size_t end = start;
    while (end < text.size() && text[end] != lf) ++end;
    size_t stop = end;
    if (stop > start && end < text.size() && text[stop - 1] == cr) --stop;
    if (stop > start) {
      pieces.push_back(piece_t{source, number, Text(text.begin() + start, text.begin() + stop)});
    }
    start = end + 1;
  }
}

// A text file's last line ends with a terminator that belongs to the file,
// not to the text: without this, every file would end in a word "\n".
template <class Text>
void DropFinalLineEnd(Text &text) {
  using unit_t = typename Text::value_type;
  if (text.empty() || text.back() != static_cast<unit_t>('\n')) return;
  text.pop_back();
  if (!text.empty() && text.back() == static_cast<unit_t>('\r')) text.pop_back();
}

template <class Text>
void AppendPieces(Text text, const std::string &source, bool lines, std::vector<piece_t> &pieces) {
  if (lines) {
    AppendLines(text, source, pieces);
    return;
  }
  DropFinalLineEnd(text);
  if (!text.empty()) {
    pieces.push_back(piece_t{source, 0, std::move(text)});
  }
}

}  // namespace

file_pieces_t ReadPieces(const std::string &name, input_encoding from, bool lines) {
  file_pieces_t result;
  result.source = name == "-" ? kStandardInput : name;
  const std::string &source = result.source;
  std::string bytes;
  if (const int error = ReadAll(name, bytes); error != 0) {
    result.error = source + ": " + std::strerror(error);
    return result;
  }
  if (!TakeByteOrderMark(bytes, from)) {
    result.error = source + ": the byte-order mark contradicts --from";
    return result;
  }
  if (from == input_encoding::utf8) {
    AppendPieces(std::move(bytes), source, lines, result.pieces);
    return result;
  }
  if (bytes.size() % 2 != 0) {
    result.error = source + ": UTF-16 text with an odd number of bytes";
    return result;
  }
  AppendPieces(DecodeUtf16(bytes, from == input_encoding::utf16le), source, lines, result.pieces);
  return result;
}

std::string Label(const piece_t &piece) {
  return piece.line == 0 ? piece.source : piece.source + ":" + std::to_string(piece.line);
}

}  // namespace cwseg
