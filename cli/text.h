// Text as cwseg holds it between reading and segmenting: UTF-8 bytes or
// UTF-16 units, and views of parts of it.
#ifndef CWSEG_TEXT_H
#define CWSEG_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cwseg {

// UTF-16 code units in the machine's byte order.
using utf16_t = std::vector<uint16_t>;

// The text of a piece, never starting with a byte-order mark.
using piece_text_t = std::variant<std::string, utf16_t>;

struct utf16_view_t {
  const uint16_t *data = nullptr;
  size_t size = 0;
};

// Part of a piece's text, as the library's calls take it: an address and a
// length, no terminator needed.
using text_view_t = std::variant<std::string_view, utf16_view_t>;

// All of `text`, as the library's calls take it.
inline text_view_t View(const piece_text_t &text) {
  if (const auto *bytes = std::get_if<std::string>(&text)) return std::string_view(*bytes);
  const utf16_t &units = std::get<utf16_t>(text);
  return utf16_view_t{units.data(), units.size()};
}

inline size_t Length(text_view_t text) {
  if (const auto *bytes = std::get_if<std::string_view>(&text)) return bytes->size();
  return std::get<utf16_view_t>(text).size;
}

// Units [begin, end) of a view.
inline text_view_t View(text_view_t text, size_t begin, size_t end) {
  if (const auto *bytes = std::get_if<std::string_view>(&text))
    return bytes->substr(begin, end - begin);
  return utf16_view_t{std::get<utf16_view_t>(text).data + begin, end - begin};
}

// A whole file's text as its jobs share it: its units, and what keeps them
// (the decoded text, or the bytes read).
struct shared_text_t {
  text_view_t view;
  std::shared_ptr<const void> owner;
};

// Copies n bytes to `to` and returns the end of the copy.  Words are short,
// so up to 16 bytes are copied in place, without a call.
inline char *CopyBytes(char *to, const char *from, size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {  // two 8-byte blocks, overlapping when n < 16
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {  // 1 to 3 bytes: the first, the middle, the last
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
  return to + n;
}

// Whether the first and the last sizeof(Word) of n bytes at `a` and `b` are
// the same, which for n up to twice that is all of them.
template <class Word>
bool SameEnds(const char *a, const char *b, size_t n) {
  Word a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, sizeof(Word));
  std::memcpy(&a_tail, a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&b_head, b, sizeof(Word));
  std::memcpy(&b_tail, b + n - sizeof(Word), sizeof(Word));
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

// Whether n bytes at `a` and at `b` are the same; like CopyBytes, up to 16
// bytes are compared in place, without a call.
inline bool SameBytes(const char *a, const char *b, size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return SameEnds<uint64_t>(a, b, n);
  if (n >= 4) return SameEnds<uint32_t>(a, b, n);
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// What names a piece in messages and labels, while its source is there.
struct piece_t {
  std::string_view source;  // the file name, or "(standard input)"
  uint64_t line = 0;        // with --lines the line's number from 1, else 0
};

// "name" or "name:line".
inline std::string Label(const piece_t &piece) {
  std::string label(piece.source);
  return piece.line == 0 ? label : label + ":" + std::to_string(piece.line);
}

}  // namespace cwseg

#endif  // CWSEG_TEXT_H
