// Inputs on POSIX systems: read(2) on a file descriptor, which returns what
// a pipe holds instead of waiting for a full buffer as fread does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "byte_source.h"

namespace cwseg {

byte_source_t::byte_source_t(const std::string &name) {
  if (name == "-") {
    handle_ = STDIN_FILENO;
    return;
  }
  do {
    handle_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (handle_ < 0 && errno == EINTR);
  if (handle_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  owned_ = true;
}

byte_source_t::~byte_source_t() {
  if (owned_) close(handle_);
}

long byte_source_t::Read(char *buffer, size_t capacity) {
  ssize_t got;
  do {
    got = read(handle_, buffer, capacity);
  } while (got < 0 && errno == EINTR);
  if (got < 0) error_ = std::strerror(errno);
  return static_cast<long>(got);
}

std::optional<uint64_t> RegularFileSize(const std::string &name) {
  struct stat status;
  const int result = name == "-" ? fstat(STDIN_FILENO, &status) : stat(name.c_str(), &status);
  if (result != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

}  // namespace cwseg
