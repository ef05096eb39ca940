# Cross build for Windows x86-64 with Debian's mingw-w64, run under Wine.
#
#   cmake -S . -B build-windows/cross \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
#     -DKAVRI_FRISO_SOURCE_DIR=<Debian's friso source>
#
# The -posix compilers throughout: the -win32 variant has no std::thread or
# std::mutex, and mixing the two would mix two thread models in one process.
# Every DLL and EXE links libgcc, libstdc++ and winpthread statically, so it
# imports only Windows' own DLLs (KERNEL32, msvcrt) and ours; a runtime DLL
# missing at run time would otherwise end a Wine run with status 53 and no
# message.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVRI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVRI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVRI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVRI_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KAVRI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs and gtest's discovery run through Wine.  WINEDEBUG=-all keeps
# Wine's own chatter out of the tests' output unless the caller asks for it
# (WINEDEBUG=err+module names a DLL that fails to load).
if(DEFINED ENV{WINEDEBUG})
  set(kavri_winedebug "$ENV{WINEDEBUG}")
else()
  set(kavri_winedebug "-all")
endif()
find_program(KAVRI_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KAVRI_WINE NAMES wine64 wine)
if(KAVRI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=${kavri_winedebug} ${KAVRI_WINE})
endif()
