# Run paths of the installed binaries, relative to $ORIGIN, so that a tree
# installed under any prefix (or moved as a whole) finds its own libraries
# without LD_LIBRARY_PATH: libkavri_cwseg.so.1 finds libkavri_charconv.so.1
# beside it, and a program finds both from its own directory.  A library
# directory that the dynamic linker searches anyway gets none.
#
#   kavri_install_run_path(TARGET DESTINATION)
#     DESTINATION: where TARGET is installed, relative to the prefix.
function(kavri_install_run_path target destination)
  if(NOT UNIX OR APPLE)
    return()
  endif()
  list(FIND CMAKE_C_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" system_libdir)
  if(NOT system_libdir EQUAL -1)
    return()
  endif()
  file(RELATIVE_PATH to_libdir
    "${CMAKE_INSTALL_PREFIX}/${destination}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  if(to_libdir STREQUAL "")
    set(run_path "$ORIGIN")
  else()
    set(run_path "$ORIGIN/${to_libdir}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${run_path}")
endfunction()
