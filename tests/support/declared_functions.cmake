# declared_functions(HEADER MACRO OUT): the functions that HEADER declares
# as `MACRO int32_t name(`, sorted, for the export-table checks of the
# shared library and of the DLLs.
function(declared_functions header macro out)
  file(READ "${header}" text)
  string(REGEX MATCHALL "${macro}[ \t\n]+int32_t[ \t\n]+[a-z0-9_]+[ \t\n]*\\(" decls "${text}")
  set(names)
  foreach(decl IN LISTS decls)
    string(REGEX REPLACE ".*int32_t[ \t\n]+([a-z0-9_]+).*" "\\1" name "${decl}")
    list(APPEND names "${name}")
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
