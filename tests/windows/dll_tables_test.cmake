# The Windows package's binary interface, read from the PE tables as a host's
# loader sees them (objdump -p):
#   - kavri_cwseg.dll exports exactly the 24 functions that kavri_cwseg.h
#     declares (no friso function passes through), kavri_charconv.dll
#     exactly the kavri_cscvt_* functions of kavri_cscvt.h;
#   - every DLL and EXE imports only from Windows' own KERNEL32 and msvcrt
#     and from the package's DLLs, so that no runtime DLL of the compiler
#     (libgcc_s, libstdc++, libwinpthread) has to ship or be found;
#   - kavri_cwseg.dll's lock is the kernel mutex and its entry point turns
#     thread notifications off (the KERNEL32 calls are imported).
#   cmake -DOBJDUMP=<objdump> -DBIN=<bin dir> -DCWSEG_HEADER=<kavri_cwseg.h>
#         -DCSCVT_HEADER=<kavri_cscvt.h> [-DNM=<nm> -DOBJECTS=<a.obj|b.obj...>]
#         -P dll_tables_test.cmake
foreach(var OBJDUMP BIN CWSEG_HEADER CSCVT_HEADER)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "dll_tables_test: ${var} is not set")
  endif()
endforeach()
set(failures 0)
macro(fail text)
  message(SEND_ERROR "dll_tables_test: ${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# objdump -p of FILE into the variable OUT.
function(pe_dump file out)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}"
    OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dll_tables_test: ${OBJDUMP} -p ${file} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The names of the export table ("[Ordinal/Name Pointer] Table"), sorted.
function(exported_names dump out)
  string(REPLACE "\n" ";" lines "${dump}")
  set(in_table FALSE)
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(in_table)
      set(in_table FALSE)
    endif()
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The imported DLLs, and for each DLL the functions imported from it
# (variables OUT_DLLS and OUT_<DLL in upper case>).
function(imports dump out)
  string(REPLACE "\n" ";" lines "${dump}")
  set(dlls)
  set(current "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+DLL Name: (.+)$")
      string(TOUPPER "${CMAKE_MATCH_1}" current)
      list(APPEND dlls "${current}")
      set(funcs_${current})
    elseif(NOT current STREQUAL "" AND line MATCHES "^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_0-9@]+)")
      list(APPEND funcs_${current} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^The Export Tables|^PE File Base Relocations")
      set(current "")
    endif()
  endforeach()
  set(${out}_DLLS "${dlls}" PARENT_SCOPE)
  foreach(dll IN LISTS dlls)
    set(${out}_${dll} "${funcs_${dll}}" PARENT_SCOPE)
  endforeach()
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/../support/declared_functions.cmake")

# --- Exports ------------------------------------------------------------------
declared_functions("${CWSEG_HEADER}" KAVRI_CWSEG_API cwseg_declared)
declared_functions("${CSCVT_HEADER}" KAVRI_CSCVT_API cscvt_declared)
list(LENGTH cwseg_declared cwseg_declared_count)
if(NOT cwseg_declared_count EQUAL 24)
  fail("kavri_cwseg.h declares ${cwseg_declared_count} functions, not 24: ${cwseg_declared}")
endif()
foreach(name IN LISTS cscvt_declared)
  if(NOT name MATCHES "^kavri_cscvt_")
    fail("kavri_cscvt.h declares ${name}, outside kavri_cscvt_*")
  endif()
endforeach()

foreach(pair "kavri_cwseg.dll;cwseg_declared" "kavri_charconv.dll;cscvt_declared")
  list(GET pair 0 dll)
  list(GET pair 1 expected_var)
  pe_dump("${BIN}/${dll}" dump)
  exported_names("${dump}" exported)
  if(NOT exported STREQUAL "${${expected_var}}")
    fail("${dll} exports [${exported}], expected exactly [${${expected_var}}]")
  endif()
  list(LENGTH exported count)
  message(STATUS "${dll}: ${count} exports, as declared")
endforeach()

# --- Imports ------------------------------------------------------------------
set(allowed KERNEL32.DLL MSVCRT.DLL FRISO.DLL KAVRI_CHARCONV.DLL KAVRI_CWSEG.DLL)
file(GLOB binaries "${BIN}/*.dll" "${BIN}/cwseg.exe")
foreach(binary IN LISTS binaries)
  get_filename_component(name "${binary}" NAME)
  pe_dump("${binary}" dump)
  imports("${dump}" imp)
  foreach(dll IN LISTS imp_DLLS)
    list(FIND allowed "${dll}" known)
    if(known EQUAL -1)
      fail("${name} imports ${dll}: only Windows' KERNEL32 and msvcrt and the package's DLLs may be needed")
    endif()
  endforeach()
  message(STATUS "${name} imports: ${imp_DLLS}")
endforeach()

pe_dump("${BIN}/kavri_cwseg.dll" dump)
imports("${dump}" cwseg)
foreach(call CreateMutexA WaitForSingleObject ReleaseMutex CloseHandle DisableThreadLibraryCalls)
  list(FIND cwseg_KERNEL32.DLL "${call}" found)
  if(found EQUAL -1)
    fail("kavri_cwseg.dll does not import ${call} from KERNEL32")
  endif()
endforeach()
foreach(dll IN LISTS cwseg_DLLS)
  foreach(func IN LISTS cwseg_${dll})
    if(func MATCHES "^pthread_mutex")
      fail("kavri_cwseg.dll imports ${func} from ${dll}: its lock must be the kernel mutex")
    endif()
  endforeach()
endforeach()
# The engine's own objects: a static winpthread would leave no import behind,
# only its code, so the objects themselves must not call pthread mutexes.
if(DEFINED NM AND DEFINED OBJECTS)
  string(REPLACE "|" ";" objects "${OBJECTS}")
  execute_process(COMMAND "${NM}" ${objects} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("${NM} failed on the engine's objects")
  elseif(symbols MATCHES "pthread_mutex")
    fail("the engine's objects refer to pthread mutexes")
  elseif(NOT symbols MATCHES "__imp_CreateMutexA")
    fail("the engine's objects do not call CreateMutexA")
  endif()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "dll_tables_test: ${failures} problem(s)")
endif()
message(STATUS "dll_tables_test: exports and imports as a Windows host needs them")
