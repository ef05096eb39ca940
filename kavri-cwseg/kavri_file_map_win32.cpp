// Mapped files and their replacement on Windows: a file mapping, and
// MoveFileEx, since rename does not replace a file there.
#include <windows.h>

#include "kavri_file_map.h"

kavri_file_map_t::~kavri_file_map_t() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
}

const char *kavri_file_map_t::Open(const char *path) noexcept {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "cannot open it";
  const char *reason = nullptr;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    reason = "cannot read its size";
  } else if (size.QuadPart == 0) {
    reason = "empty";
  } else {
    // The view keeps the mapping, and the mapping the file.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void *data = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping != nullptr) CloseHandle(mapping);
    if (data == nullptr) {
      reason = "cannot map it";
    } else {
      data_ = static_cast<const unsigned char *>(data);
      size_ = static_cast<size_t>(size.QuadPart);
    }
  }
  CloseHandle(file);
  return reason;
}

bool kavri_file_replace(const char *from, const char *to) noexcept {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
