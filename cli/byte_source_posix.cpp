// Inputs on POSIX systems: read(2) on a file descriptor, which returns what
// a pipe holds instead of waiting for a full buffer as fread does.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

void HintLargeBuffer(char *buffer, size_t size) {
#ifdef MADV_HUGEPAGE
  // The whole large pages inside the buffer; madvise takes aligned ranges.
  constexpr uintptr_t kLargePage = uintptr_t{1} << 21;
  const uintptr_t begin =
      (reinterpret_cast<uintptr_t>(buffer) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(kLargePage - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)size;
#endif
}

}  // namespace cwseg
