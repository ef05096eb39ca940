// An input as bytes: a file, or standard input for "-".  Reads return what
// is there without waiting for more, so that a pipe fed line by line (tail
// -f) is segmented as its lines arrive.  One implementation file per
// platform.
#ifndef CWSEG_BYTE_SOURCE_H
#define CWSEG_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cwseg {

class byte_source_t {
 public:
  // Opens `name` for reading ("-": standard input, in binary mode).  When
  // that fails, IsOpen() is false and Error() says why.
  explicit byte_source_t(const std::string &name);
  byte_source_t(const byte_source_t &) = delete;
  byte_source_t &operator=(const byte_source_t &) = delete;
  ~byte_source_t();  // closes a file; standard input stays open

  bool IsOpen() const { return handle_ >= 0; }

  // Reads at most `capacity` bytes into `buffer`, waiting only while none
  // is available: the number read, 0 at the end of the input, or -1 on a
  // failure that Error() describes.
  long Read(char *buffer, size_t capacity);

  // The reason of the last failure, in the system's words.
  const std::string &Error() const { return error_; }

 private:
  int handle_ = -1;
  bool owned_ = false;
  std::string error_;
};

// The size in bytes of the input `name` ("-": standard input) when it is a
// regular file; nothing for a pipe, a terminal, or what cannot be opened.
std::optional<uint64_t> RegularFileSize(const std::string &name);

}  // namespace cwseg

#endif  // CWSEG_BYTE_SOURCE_H
