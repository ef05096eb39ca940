# What the Windows build (mingw-w64, cmake/toolchains/) adds to the common one:
#
#   friso         friso.dll and its import library, built from Debian's own
#                 friso source (KAVRI_FRISO_SOURCE_DIR, fetched unmodified by
#                 scripts/setup-deps-windows.sh) with one compiler line; an
#                 imported target, also under the name PkgConfig::FRISO that
#                 the Linux build gets from pkg-config
#   bin/          every DLL and EXE of the build in one folder, so that Windows
#                 finds the DLLs beside the programs that load them
#   kavri_windows_dll(TARGET)
#                 names a DLL of ours as Windows hosts expect it: TARGET.dll,
#                 libTARGET.dll.a for mingw-w64, TARGET.lib for Visual C++,
#                 and TARGET.def, the export list both import libraries
#                 stand for
set(KAVRI_FRISO_SOURCE_DIR "" CACHE PATH "Debian's friso source (apt-get source friso)")
if(NOT EXISTS "${KAVRI_FRISO_SOURCE_DIR}/src/friso.h")
  message(FATAL_ERROR "KAVRI_FRISO_SOURCE_DIR must name Debian's friso source "
    "(\"${KAVRI_FRISO_SOURCE_DIR}\" holds no src/friso.h); scripts/build-windows.sh fetches it")
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(KAVRI_WINDOWS_BIN_DIR "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

# ---------------------------------------------------------------------------
# friso.dll
# ---------------------------------------------------------------------------
# The library's C files, as upstream's src/Makefile.am lists them for
# libfriso (the tst-*.c files are its test programs).  friso_API.h turns on
# its Windows branch itself (FRISO_WINNT from _WIN32), where every FRISO_API
# function is dllexport.
set(kavri_friso_src "${KAVRI_FRISO_SOURCE_DIR}/src")
set(kavri_friso_sources)
foreach(name friso friso_array friso_ctype friso_GBK friso_hash friso_lexicon friso_link
             friso_string friso_UTF8)
  list(APPEND kavri_friso_sources "${kavri_friso_src}/${name}.c")
endforeach()
set(kavri_friso_dll "${KAVRI_WINDOWS_BIN_DIR}/friso.dll")
set(kavri_friso_implib "${PROJECT_BINARY_DIR}/lib/libfriso.dll.a")
add_custom_command(
  OUTPUT "${kavri_friso_dll}" "${kavri_friso_implib}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${KAVRI_WINDOWS_BIN_DIR}" "${PROJECT_BINARY_DIR}/lib"
  COMMAND ${CMAKE_C_COMPILER} -O2 -w -shared -static -I "${kavri_friso_src}"
    ${kavri_friso_sources} -o "${kavri_friso_dll}"
    "-Wl,--out-implib,${kavri_friso_implib}"
  DEPENDS ${kavri_friso_sources}
  COMMENT "Building friso.dll from Debian's friso source"
  VERBATIM)
add_custom_target(kavri_friso_dll ALL DEPENDS "${kavri_friso_dll}" "${kavri_friso_implib}")

add_library(friso SHARED IMPORTED GLOBAL)
set_target_properties(friso PROPERTIES
  IMPORTED_LOCATION "${kavri_friso_dll}"
  IMPORTED_IMPLIB "${kavri_friso_implib}"
  INTERFACE_INCLUDE_DIRECTORIES "${kavri_friso_src}")
add_dependencies(friso kavri_friso_dll)
add_library(PkgConfig::FRISO ALIAS friso)

# What pkg-config tells the Linux build about friso.
file(STRINGS "${kavri_friso_src}/friso.h" kavri_friso_version_line
  REGEX "^#define FRISO_VERSION \"[^\"]*\"")
string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" FRISO_VERSION "${kavri_friso_version_line}")
set(FRISO_INCLUDE_DIRS "${kavri_friso_src}")

# ---------------------------------------------------------------------------
# Our DLLs
# ---------------------------------------------------------------------------
# The linker writes the DLL's export list; the .def adds the LIBRARY line
# that names the DLL (GNU ld writes none), and the MSVC import library is
# made from that .def by llvm-dlltool in the short import format that
# Visual C++'s own lib.exe makes.  mingw-w64 hosts link libTARGET.dll.a,
# which the linker makes itself.
find_program(KAVRI_LLVM_DLLTOOL llvm-dlltool REQUIRED)
set(KAVRI_WINDOWS_DEF_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KavriWriteDef.cmake")
function(kavri_windows_dll target)
  set(lib "${PROJECT_BINARY_DIR}/lib")
  set(exports "${lib}/${target}.exports")
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib"
    ARCHIVE_OUTPUT_DIRECTORY "${lib}")
  target_link_options(${target} PRIVATE "LINKER:--output-def,${exports}")
  add_custom_command(
    OUTPUT "${lib}/${target}.def" "${lib}/${target}.lib"
    COMMAND ${CMAKE_COMMAND} -DEXPORTS=${exports} -DDLL=$<TARGET_FILE_NAME:${target}>
      -DDEF=${lib}/${target}.def -P "${KAVRI_WINDOWS_DEF_SCRIPT}"
    COMMAND ${KAVRI_LLVM_DLLTOOL} -m i386:x86-64 -d "${lib}/${target}.def" -l "${lib}/${target}.lib"
    DEPENDS ${target} "${KAVRI_WINDOWS_DEF_SCRIPT}"
    COMMENT "Writing ${target}.def and the MSVC import library ${target}.lib"
    VERBATIM)
  add_custom_target(${target}_def ALL DEPENDS "${lib}/${target}.def" "${lib}/${target}.lib")
endfunction()
