# Packaging of kavri-cwseg: the pkg-config files and the CMake package.
#
#   pkg-config kavri-cwseg      -lkavri_cwseg -lkavri_charconv; confdir = the
#                               directory of the default friso.ini
#   pkg-config kavri-charconv   -lkavri_charconv
#   find_package(kavri-cwseg)   kavri::cwseg, kavri::charconv, KAVRI_CWSEG_CONF_DIR
#   share/doc/kavri-cwseg/      LICENSE
#
# kavri-cwseg.pc requires kavri-charconv, and kavri::cwseg carries
# kavri::charconv in its interface: kavri_cwseg_init takes a converter
# context, and libkavri_cwseg.so.1 needs libkavri_charconv.so.1.  The
# libraries' run path ($ORIGIN, KavriRunPath.cmake) lets the linker and the
# loader find the second beside the first in any prefix.  friso and ICU are
# private dependencies of the shared libraries: neither the .pc files nor the
# exported targets name them.
include(CMakePackageConfigHelpers)
include("${CMAKE_CURRENT_LIST_DIR}/KavriRunPath.cmake")

# Both libraries go to the library directory; cwseg sets its own run path
# (cli/CMakeLists.txt) the same way.
kavri_install_run_path(kavri_cwseg "${CMAKE_INSTALL_LIBDIR}")
kavri_install_run_path(kavri_charconv "${CMAKE_INSTALL_LIBDIR}")

set(KAVRI_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/kavri-cwseg")
set(KAVRI_PACKAGE_CONF_DIR "${CMAKE_INSTALL_DATADIR}/kavri-cwseg")

# The .pc files are written when installing, so that their paths name the
# prefix actually installed to, also with "cmake --install --prefix".
set(kavri_pc_staging "${PROJECT_BINARY_DIR}/pkgconfig")
install(CODE "
  set(KAVRI_PC_TEMPLATES \"${CMAKE_CURRENT_LIST_DIR}\")
  set(KAVRI_PC_OUTPUT \"${kavri_pc_staging}\")
  set(KAVRI_PC_VERSION \"${PROJECT_VERSION}\")
  set(KAVRI_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(KAVRI_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(KAVRI_PC_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/KavriWritePkgConfig.cmake\")")
install(FILES "${kavri_pc_staging}/kavri-cwseg.pc" "${kavri_pc_staging}/kavri-charconv.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# The CMake package.  The targets file finds the libraries relative to its
# own place, so the package can be installed under any prefix.
install(EXPORT kavri-cwseg-targets
  NAMESPACE kavri::
  FILE kavri-cwseg-targets.cmake
  DESTINATION "${KAVRI_PACKAGE_DIR}")
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/kavri-cwseg-config.cmake.in"
  "${PROJECT_BINARY_DIR}/kavri-cwseg-config.cmake"
  INSTALL_DESTINATION "${KAVRI_PACKAGE_DIR}"
  PATH_VARS KAVRI_PACKAGE_CONF_DIR)
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/kavri-cwseg-config-version.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/kavri-cwseg-config.cmake"
  "${PROJECT_BINARY_DIR}/kavri-cwseg-config-version.cmake"
  DESTINATION "${KAVRI_PACKAGE_DIR}")

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kavri-cwseg")
