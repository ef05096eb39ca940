// Mapping a file on Windows: a read-only file mapping and one view of all of
// it, the file opened by its UTF-16 name so that a UTF-8 name reaches any
// file.
#include <windows.h>

#include <filesystem>

#include "file_map.h"

namespace cwseg {

file_map_t::file_map_t(const std::string &name) {
  // Only a regular file is opened here: a pipe's other end would see the
  // open and the close.
  const std::filesystem::path path = std::filesystem::u8path(name);
  std::error_code error;
  if (name == "-" || !std::filesystem::is_regular_file(path, error)) return;
  const HANDLE file = CreateFileW(
      path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) <= SIZE_MAX) {
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping != nullptr) {
      const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      if (view != nullptr) {
        data_ = static_cast<const char *>(view);
        size_ = static_cast<size_t>(size.QuadPart);
      }
      CloseHandle(mapping);  // the view keeps the mapping
    }
  }
  CloseHandle(file);
}

file_map_t::~file_map_t() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
}

}  // namespace cwseg
