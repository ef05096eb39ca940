# The shared library's dynamic interface: it defines exactly the 24 exported
# functions of kavri_cwseg.h, as functions, the header declares exactly those,
# and its SONAME carries the major version.
#   cmake -DLIB=<path of the .so> -DHEADER=<kavri_cwseg.h> -DNM=<nm> -DREADELF=<readelf>
#         -DSONAME=libkavri_cwseg.so.1 -P exports_test.cmake
foreach(var LIB HEADER NM READELF SONAME)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "exports_test: ${var} is not set")
  endif()
endforeach()

set(expected
  kavri_cwseg_compile_lexicon
  kavri_cwseg_destroy
  kavri_cwseg_engine_name
  kavri_cwseg_init
  kavri_cwseg_recycle
  kavri_cwseg_recycle_raw
  kavri_cwseg_recycle_spans
  kavri_cwseg_recycle_utf8
  kavri_cwseg_recycle_utf8_raw
  kavri_cwseg_recycle_utf8_spans
  kavri_cwseg_reload
  kavri_cwseg_seg
  kavri_cwseg_seg_ucs2
  kavri_cwseg_seg_ucs2_raw
  kavri_cwseg_seg_ucs2_spans
  kavri_cwseg_seg_ucs2_to_utf8
  kavri_cwseg_seg_ucs2_to_utf8_raw
  kavri_cwseg_seg_ucs2_to_utf8_spans
  kavri_cwseg_seg_utf8
  kavri_cwseg_seg_utf8_2_ucs2
  kavri_cwseg_seg_utf8_2_ucs2_raw
  kavri_cwseg_seg_utf8_2_ucs2_spans
  kavri_cwseg_seg_utf8_raw
  kavri_cwseg_seg_utf8_spans)
list(SORT expected)
set(failures 0)

# --- Defined dynamic symbols --------------------------------------------------
execute_process(COMMAND "${NM}" -D --defined-only "${LIB}"
  OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc ERROR_VARIABLE nm_err)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "exports_test: ${NM} failed (${nm_rc}): ${nm_err}")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(exported)
foreach(line IN LISTS nm_lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "<address> <type> <name>[@version]"
  if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)")
    message(SEND_ERROR "exports_test: cannot read nm line \"${line}\"")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  list(APPEND exported "${name}")
  if(NOT type STREQUAL "T")
    message(SEND_ERROR "exports_test: ${name} is exported with type ${type}, not as a function (T)")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(SORT exported)

set(extra ${exported})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
if(exported)
  list(REMOVE_ITEM missing ${exported})
endif()
foreach(name IN LISTS extra)
  message(SEND_ERROR "exports_test: exported but not part of the interface: ${name}")
  math(EXPR failures "${failures} + 1")
endforeach()
foreach(name IN LISTS missing)
  message(SEND_ERROR "exports_test: not exported: ${name}")
  math(EXPR failures "${failures} + 1")
endforeach()
list(LENGTH exported exported_count)
list(REMOVE_DUPLICATES exported)
list(LENGTH exported distinct_count)
if(NOT exported_count EQUAL distinct_count)
  message(SEND_ERROR "exports_test: a symbol is exported more than once (${exported_count} entries)")
  math(EXPR failures "${failures} + 1")
endif()

# --- The header declares the same set ---------------------------------------
include("${CMAKE_CURRENT_LIST_DIR}/../support/declared_functions.cmake")
declared_functions("${HEADER}" KAVRI_CWSEG_API declared)
if(NOT declared STREQUAL expected)
  message(SEND_ERROR "exports_test: kavri_cwseg.h declares [${declared}], expected [${expected}]")
  math(EXPR failures "${failures} + 1")
endif()

# --- SONAME -------------------------------------------------------------------
execute_process(COMMAND "${READELF}" -d "${LIB}"
  OUTPUT_VARIABLE dyn_out RESULT_VARIABLE dyn_rc ERROR_VARIABLE dyn_err)
if(NOT dyn_rc EQUAL 0)
  message(FATAL_ERROR "exports_test: ${READELF} failed (${dyn_rc}): ${dyn_err}")
endif()
if(dyn_out MATCHES "\\(SONAME\\)[^\n]*\\[([^]\n]*)\\]")
  set(soname "${CMAKE_MATCH_1}")
else()
  set(soname "")
endif()
if(NOT soname STREQUAL SONAME)
  message(SEND_ERROR "exports_test: SONAME is \"${soname}\", expected \"${SONAME}\"")
  math(EXPR failures "${failures} + 1")
endif()

list(LENGTH expected expected_count)
if(failures GREATER 0)
  message(FATAL_ERROR "exports_test: ${failures} problem(s)")
endif()
message(STATUS "exports_test: ${expected_count} functions exported, nothing else; SONAME ${soname}")
