// Whole files read in place, and one file put in another's place in one
// step.  The build chooses the implementation: kavri_file_map_posix.cpp
// (mmap, rename) or kavri_file_map_win32.cpp (a file mapping,
// MoveFileEx).
#ifndef KAVRI_FILE_MAP_H
#define KAVRI_FILE_MAP_H

#include <cstddef>

// A read-only mapping of one whole file; the mapping goes with the object.
class kavri_file_map_t {
 public:
  kavri_file_map_t() = default;
  kavri_file_map_t(const kavri_file_map_t &) = delete;
  kavri_file_map_t &operator=(const kavri_file_map_t &) = delete;
  ~kavri_file_map_t();

  // Maps the file at `path` (a name as the platform's narrow file calls
  // take it).  Returns NULL when it is mapped, otherwise why not ("cannot
  // open", "empty", ...), a static text.  Called once per object.
  const char *Open(const char *path) noexcept;

  const unsigned char *Data() const noexcept { return data_; }
  size_t Size() const noexcept { return size_; }

 private:
  const unsigned char *data_ = nullptr;
  size_t size_ = 0;
};

// Puts the file `from` in the place of `to`, replacing any file there, in
// one step: a reader of `to` sees the old file or the new one, never a
// part.  Both lie in one directory.  False when it fails (`from` stays).
bool kavri_file_replace(const char *from, const char *to) noexcept;

#endif  // KAVRI_FILE_MAP_H
