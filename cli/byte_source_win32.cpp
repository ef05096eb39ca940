// Inputs on Windows: the C runtime's _read on a descriptor in binary mode,
// which returns what a pipe holds instead of waiting for a full buffer, on
// a file opened by its UTF-16 name so that a UTF-8 name reaches any file.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "byte_source.h"

namespace cwseg {
namespace {

std::wstring WideName(const std::string &utf8_name) {
  return std::filesystem::u8path(utf8_name).wstring();
}

}  // namespace

byte_source_t::byte_source_t(const std::string &name) {
  if (name == "-") {
    handle_ = _fileno(stdin);
    _setmode(handle_, _O_BINARY);  // no CR LF folding, no end at a ^Z byte
    return;
  }
  handle_ = _wopen(WideName(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (handle_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  owned_ = true;
}

byte_source_t::~byte_source_t() {
  if (owned_) _close(handle_);
}

long byte_source_t::Read(char *buffer, size_t capacity) {
  const unsigned count = capacity > INT_MAX ? INT_MAX : static_cast<unsigned>(capacity);
  const int got = _read(handle_, buffer, count);
  if (got < 0) error_ = std::strerror(errno);
  return got;
}

std::optional<uint64_t> RegularFileSize(const std::string &name) {
  struct _stat64 status;
  const int result =
      name == "-" ? _fstat64(_fileno(stdin), &status) : _wstat64(WideName(name).c_str(), &status);
  if (result != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

}  // namespace cwseg
