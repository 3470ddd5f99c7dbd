# The package of a static program for Linux (zig-linux-static.cmake): cpack in
# the build folder makes keyfit-VERSION-linux-ARCH-static.tar.gz, ARCH x86_64
# or arm64, holding in one folder keyfit (stripped), its manual keyfit.1, the
# README, the LICENSE and the pages of docs/ that the README links to. The Debian package stays the one of the Debian
# toolchain (the preset release).
if(NOT CMAKE_STRIP MATCHES "llvm-strip" AND NOT cross_runs_natively)
  message(FATAL_ERROR "llvm-strip not found: it strips the ${CMAKE_SYSTEM_PROCESSOR} program for its package, "
                      "which the host's strip cannot read (Debian: the package llvm-14)")
endif()
install(TARGETS keyfit RUNTIME DESTINATION . COMPONENT static_tarball)
install(FILES ${PROJECT_BINARY_DIR}/keyfit.1 ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
        COMPONENT static_tarball)
install(FILES ${PROJECT_SOURCE_DIR}/docs/development.md ${PROJECT_SOURCE_DIR}/docs/packaging.md
              ${PROJECT_SOURCE_DIR}/docs/performance.md ${PROJECT_SOURCE_DIR}/docs/portability.md
        DESTINATION docs COMPONENT static_tarball)
set(CPACK_GENERATOR TGZ)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL static_tarball)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# In a folder of the package's name, as a tarball is unpacked.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_FILE_NAME keyfit-${PROJECT_VERSION}-linux-${static_package_arch}-static)
# Only once the whole suite has passed on the program as it is.
option(KEYFIT_PACK_UNTESTED "Pack the static program without its tests, for a build only made to be compared" OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/static_package_tested.cmake)
set(CPACK_KEYFIT_PACK_UNTESTED ${KEYFIT_PACK_UNTESTED})
set(CPACK_KEYFIT_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_KEYFIT_CTEST ${CMAKE_CTEST_COMMAND})
set(CPACK_KEYFIT_PRESET linux-static-${static_package_arch})
