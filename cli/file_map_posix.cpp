// Mapping a file on POSIX systems: mmap(2), its pages read in at once where
// the system can (Linux's MAP_POPULATE), so that the threads that segment
// the parts do not each stop at their first touch of a page.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_map.h"

#ifndef MAP_POPULATE
#define MAP_POPULATE 0  // elsewhere the pages come in as they are read
#endif

namespace cwseg {

file_map_t::file_map_t(const std::string &name) {
  // Only a regular file is opened here: opening a named pipe would wait for
  // its writer, and closing it again would lose what the writer sends.
  struct stat status;
  if (name == "-" || stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  int fd;
  do {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const auto size = static_cast<size_t>(status.st_size);
    void *data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data != MAP_FAILED) {
      data_ = static_cast<const char *>(data);
      size_ = size;
    }
  }
  close(fd);  // the mapping keeps the file
}

file_map_t::~file_map_t() {
  if (data_ != nullptr) munmap(const_cast<char *>(data_), size_);
}

}  // namespace cwseg
