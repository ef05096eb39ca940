// From bytes to text: the encodings that cwseg reads, their byte-order
// marks, the check of every piece, the repair of ill-formed text, and what
// to tell the user about text that is not what it claims to be.
#ifndef CWSEG_DECODE_H
#define CWSEG_DECODE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "options.h"
#include "text.h"

namespace cwseg {

// The encoding of a file once its byte-order mark, or --from, settled it.
enum class text_encoding { utf8, utf16le, utf16be, gb18030, big5 };

// How a file's first bytes settle its encoding.
struct file_start_t {
  enum class verdict_t {
    settled,           // `encoding` holds; the first `mark_length` bytes are the mark
    need_more,         // the bytes so far begin a byte-order mark: read on
    contradicts,       // the mark says another encoding than --from
    utf16_needs_mark,  // --from utf-16 and no UTF-16 mark
    undecodable,       // `encoding` is one that this system cannot decode
  };
  verdict_t verdict = verdict_t::settled;
  text_encoding encoding = text_encoding::utf8;
  size_t mark_length = 0;
  bool guessed = false;  // --from auto and no mark: read as UTF-8
};

// Settles the encoding from --from and the first `size` bytes of a file,
// all of it when `at_end`.
file_start_t SettleEncoding(input_encoding from, const char *bytes, size_t size, bool at_end);

// What the messages about one input need to know.
struct source_t {
  std::string name;  // the path, or "(standard input)"
  text_encoding encoding = text_encoding::utf8;
  bool guessed = false;  // UTF-8 by default, not by a mark or --from: hints apply
  // With `guessed`: the start of the file reads as UTF-16 in this byte
  // order, which UTF-8 text never does.
  std::optional<text_encoding> utf16_look;
};

// Whether `size` bytes from the start of a file (after any mark) read as
// UTF-16 without a byte-order mark, and in which byte order: most units are
// ASCII (every other byte NUL) or Chinese characters and punctuation, and
// few are two ASCII bytes, as UTF-8 text read as UTF-16 would be.
std::optional<text_encoding> LooksLikeUtf16(const char *bytes, size_t size);

// Which of the legacy encodings `size` bytes that are not well-formed UTF-8
// look like.  Either one needs the bytes to hold no control character but
// blanks and line breaks, fewer well-formed multi-byte UTF-8 sequences than
// bytes that start none, and to decode in it.  Nearly every Big5 text
// decodes as GB18030 too, and much GB2312 text as Big5: when both decode,
// the one whose usual rows hold clearly more (a quarter) of the multi-byte
// characters wins.  GB2312's usual rows: punctuation and full-width forms
// (first byte 0xA1-0xA3) and characters (0xB0-0xF7), second bytes
// 0xA1-0xFE.  Big5's: punctuation and full-width forms (0xA1-0xA2) and the
// frequent characters (0xA4-0xC6), second bytes 0x40-0x7E and 0xA1-0xFE.
// Otherwise it could be either.  (On the corpus, one line a text: of 3,985
// lines in GB18030, 51 could be either and none looks like Big5; of 3,961
// in Big5, 4 could be either and none looks like GB18030.)
enum class legacy_look { none, gb18030, big5, either };
legacy_look LooksLikeLegacy(const char *bytes, size_t size);

// Why this system cannot decode text in `encoding`, or the one that `from`
// names, or "" when it can (Windows without code page 54936 cannot decode
// GB18030).
std::string CannotDecode(text_encoding encoding);
std::string CannotDecode(input_encoding from);

// The offset of the first byte of `size` that starts no well-formed UTF-8
// sequence (overlong, surrogate, beyond U+10FFFF, cut off), or `size`.
size_t FirstIllFormedUtf8(const char *bytes, size_t size);

// Whether all of `size` bytes are well-formed UTF-8: FirstIllFormedUtf8
// == size, a large text checked in stretches on up to `threads` threads at
// once (a whole file is checked before its parts can go to the workers).
bool IsWellFormedUtf8(const char *bytes, size_t size, unsigned threads);

// A piece's bytes made text, with where it went wrong when it did.
struct decoded_t {
  piece_text_t text;
  bool ill_formed = false;  // refused: `text` is incomplete
  size_t bad_offset = 0;    // byte offset of the first ill-formed sequence
};

// Where each unit of a piece's text came from: [Begin(u), End(u)) are the
// bytes of the input, as read, that unit u's character was decoded from.
class byte_map_t {
 public:
  // Text that is the input's bytes from `base` on, or its UTF-16 units.
  static byte_map_t Bytes(uint64_t base) { return byte_map_t(kind_t::bytes, base); }
  static byte_map_t Utf16(uint64_t base) { return byte_map_t(kind_t::utf16, base); }
  byte_map_t() = default;

  uint64_t Begin(size_t unit) const;
  uint64_t End(size_t unit) const;

 private:
  friend class decoder_t;
  enum class kind_t { bytes, utf16, table };
  byte_map_t(kind_t kind, uint64_t base) : kind_(kind), base_(base) {}

  kind_t kind_ = kind_t::bytes;
  uint64_t base_ = 0;
  // kind_t::table: the bytes of each unit's character, from base_.
  std::vector<std::pair<uint32_t, uint32_t>> table_;
};

class decoder_t {
 public:
  // With `replace`, ill-formed text is repaired with U+FFFD instead of
  // refused.  Ok() is false when the converter for that cannot be made.
  explicit decoder_t(bool replace);

  bool Ok() const { return !replace_ || replacing_ != nullptr; }

  // Makes text of `size` bytes in `encoding`.  UTF-8 stays UTF-8 when it is
  // well-formed; repaired UTF-8, GB18030 and Big5 become UTF-16.  UTF-16 with
  // lone surrogates is kept as it is when repairing: the library's
  // replacing converter repairs it.  Safe on several threads at once.
  void Decode(const char *bytes, size_t size, text_encoding encoding, decoded_t &out) const;

  // Decode, and where each unit of the text came from, the bytes standing
  // at `base` in the input.  Text that becomes UTF-16 by a converter is
  // decoded a character at a time (an ill-formed run at a time), so that
  // every unit knows its bytes; a unit of such a run has the run's bytes.
  void DecodeMapped(const char *bytes, size_t size, text_encoding encoding, uint64_t base,
                    decoded_t &out, byte_map_t &map) const;

 private:
  struct context_deleter_t {
    void operator()(void *ctx) const;
  };
  bool replace_;
  std::unique_ptr<void, context_deleter_t> replacing_;
};

// The line, from 1, of the byte at `offset` of `size` bytes in `encoding`.
uint64_t LineAt(const char *bytes, size_t offset, text_encoding encoding);

// The index of the first NUL character of `text`, or its length.
size_t FirstNul(text_view_t text);

// The message for ill-formed text at byte `offset` of the file, on `line`:
// where, and a hint when the bytes (those of the piece) look like another
// encoding.
std::string IllFormedMessage(const source_t &source, uint64_t line, uint64_t offset,
                             const char *bytes, size_t size);

// The warning for the first NUL character of a piece, on `line`: the piece
// is segmented as if each NUL were a line break that is never kept.
std::string NulMessage(const source_t &source, uint64_t line);

const char *EncodingName(text_encoding encoding);

}  // namespace cwseg

#endif  // CWSEG_DECODE_H
