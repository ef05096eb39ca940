// Mapped files and their replacement on POSIX: mmap and rename.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "kavri_file_map.h"

// Unmaps the whole file that Open mapped; after a failed Open data_ is still null, and there is
// nothing to release.
kavri_file_map_t::~kavri_file_map_t() {
  if (data_ != nullptr) munmap(const_cast<unsigned char *>(data_), size_);
}

const char *kavri_file_map_t::Open(const char *path) noexcept {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open it";
  struct stat status {};
  const char *reason = nullptr;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = "not a regular file";
  } else if (status.st_size == 0) {
    // mmap refuses a length of 0, so an empty file gets its own reason before the call.
    reason = "empty";
  } else {
    void *data = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
      reason = "cannot map it";
    } else {
      data_ = static_cast<const unsigned char *>(data);
      size_ = static_cast<size_t>(status.st_size);
    }
  }
  // The mapping outlives the descriptor, so the descriptor is closed on success and failure alike.
  close(fd);
  return reason;
}

bool kavri_file_replace(const char *from, const char *to) noexcept {
  return std::rename(from, to) == 0;
}
