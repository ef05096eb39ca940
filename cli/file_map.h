// A regular file's bytes mapped read-only into memory, so that a file read
// whole is not copied through a buffer first (on the development machine a
// 32 MB file is mapped in 4 ms and read in 27).  One implementation file
// per platform.  A file that another program shortens while it is mapped
// ends the process (SIGBUS on POSIX), as for any program that maps its
// input.
#ifndef CWSEG_FILE_MAP_H
#define CWSEG_FILE_MAP_H

#include <cstddef>
#include <string>

namespace cwseg {

class file_map_t {
 public:
  // Maps all of the regular file `name` (a UTF-8 name).  Data() is null
  // when it is not mapped: standard input ("-"), a pipe or a device, an
  // empty file, or a system that refuses; the caller then reads it.
  explicit file_map_t(const std::string &name);
  file_map_t(const file_map_t &) = delete;
  file_map_t &operator=(const file_map_t &) = delete;
  ~file_map_t();  // unmaps

  const char *Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const char *data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace cwseg

#endif  // CWSEG_FILE_MAP_H
