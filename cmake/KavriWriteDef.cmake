# Writes a DLL's .def file: the LIBRARY line that names the DLL, then the
# EXPORTS list that the linker wrote (--output-def).  An import library made
# from a .def takes the DLL's name from that line (llvm-dlltool refuses a
# .def without one, GNU dlltool names "(null)").
#
#   cmake -DEXPORTS=<linker's list> -DDLL=<name.dll> -DDEF=<out.def> -P KavriWriteDef.cmake
foreach(var EXPORTS DLL DEF)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "KavriWriteDef: ${var} is not set")
  endif()
endforeach()
file(READ "${EXPORTS}" list)
if(NOT list MATCHES "^EXPORTS\n")
  message(FATAL_ERROR "KavriWriteDef: ${EXPORTS} does not start with EXPORTS")
endif()
file(WRITE "${DEF}" "LIBRARY ${DLL}\n${list}")
