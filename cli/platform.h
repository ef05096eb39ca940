// What cwseg needs from the operating system where Windows and POSIX differ.
// The build chooses the implementation: platform_win32.cpp or
// platform_posix.cpp.  Inside cwseg every name and path is UTF-8.
#ifndef CWSEG_PLATFORM_H
#define CWSEG_PLATFORM_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace cwseg {

// The program's arguments, argv[0] included, as UTF-8.  Windows: from the
// wide command line, since argv holds them in the ANSI code page, which
// cannot name every file.
std::vector<std::string> Utf8Arguments(int argc, char **argv);

// Makes standard input and output carry bytes unchanged.  Windows' C runtime
// would otherwise turn LF into CR LF on output and end input at a ^Z byte.
void UseBinaryStandardStreams();

// Opens the file named `utf8_name` for reading bytes; NULL with errno set
// when it cannot.
std::FILE *OpenForReading(const std::string &utf8_name);

// The folder of the running program; empty when it cannot be found.
std::filesystem::path ExecutableDir();

// The UTF-8 directory `utf8_dir` as kavri_cwseg_init takes it: friso opens
// the file with fopen, which reads names in the ANSI code page on Windows.
std::string LibraryPath(const std::string &utf8_dir);

}  // namespace cwseg

#endif  // CWSEG_PLATFORM_H
