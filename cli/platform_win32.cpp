// cwseg's platform layer on Windows: the wide entry point (linked with
// -municode), binary standard streams, the program's folder from the
// loader, and the configuration's path in the code page that friso's fopen
// reads.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform.h"

namespace cwseg {
namespace {

std::wstring Wide(const std::string &utf8) {
  if (utf8.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t *wide, UINT code_page) {
  const int n = WideCharToMultiByte(code_page, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide, -1, text.data(), n, nullptr, nullptr);
  text.pop_back();  // the NUL
  return text;
}

}  // namespace

std::filesystem::path ExecutableDir() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return std::filesystem::path();
  path.resize(n);
  return std::filesystem::path(path).parent_path();
}

std::string LibraryPath(const std::string &utf8_dir) {
  return Narrow(Wide(utf8_dir).c_str(), CP_ACP);
}

}  // namespace cwseg

int wmain(int argc, wchar_t **argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(cwseg::Narrow(argv[i], CP_UTF8));
  return cwseg::Main(std::move(args));
}
