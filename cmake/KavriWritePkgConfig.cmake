# Run by "cmake --install": writes the .pc files for the prefix being
# installed to.  Directories given relative are taken under that prefix.
set(KAVRI_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR DATADIR)
  if(NOT IS_ABSOLUTE "${KAVRI_PC_${dir}}")
    set(KAVRI_PC_${dir} "\${prefix}/${KAVRI_PC_${dir}}")
  endif()
endforeach()
foreach(pc kavri-cwseg kavri-charconv)
  configure_file("${KAVRI_PC_TEMPLATES}/${pc}.pc.in" "${KAVRI_PC_OUTPUT}/${pc}.pc" @ONLY)
endforeach()
