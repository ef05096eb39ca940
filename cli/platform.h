// What cwseg needs from the operating system where Windows and POSIX differ.
// The build chooses the implementation: platform_win32.cpp or
// platform_posix.cpp.  Inside cwseg every name and path is UTF-8.
#ifndef CWSEG_PLATFORM_H
#define CWSEG_PLATFORM_H

#include <filesystem>
#include <string>
#include <vector>

namespace cwseg {

// The program, run with its arguments (argv[0] included) as UTF-8; its
// result is the exit status.  Defined in cwseg.cpp, called by the platform's
// entry point: main on POSIX; on Windows wmain, since argv there holds the
// arguments in the ANSI code page, which cannot name every file, and after
// it has put standard input and output in binary mode (the C runtime would
// otherwise turn LF into CR LF on output and end input at a ^Z byte).
// Inputs are opened by byte_source.h, which takes UTF-8 names too.
int Main(std::vector<std::string> args);

// The folder of the running program; empty when it cannot be found.
std::filesystem::path ExecutableDir();

// The UTF-8 directory `utf8_dir` as kavri_cwseg_init takes it: friso opens
// the file with fopen, which reads names in the ANSI code page on Windows.
std::string LibraryPath(const std::string &utf8_dir);

}  // namespace cwseg

#endif  // CWSEG_PLATFORM_H
