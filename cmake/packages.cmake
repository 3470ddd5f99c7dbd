# The packages, made by cpack in the build folder: the Debian package, or on
# Windows the ZIP, or for a static Linux build the tarball, each with a
# stripped program; and from a git checkout the
# source package. The same commit gives the same packages byte for byte
# (reproducible.cmake, at_cpack_time.cmake).
set(CPACK_PACKAGE_NAME keyfit)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/at_cpack_time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/canonical_archives.cmake)
set(CPACK_KEYFIT_SOURCE_DATE_EPOCH ${KEYFIT_SOURCE_DATE_EPOCH})
set(CPACK_KEYFIT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
find_program(KEYFIT_PYTHON python3)
set(CPACK_KEYFIT_PYTHON ${KEYFIT_PYTHON})
include(cmake/debian_package.cmake)
# On Windows the package is keyfit-VERSION-win64.zip instead.
if(WIN32)
  include(cmake/windows_package.cmake)
endif()
# A static program for Linux built by zig: keyfit-VERSION-linux-ARCH-static.tar.gz.
if(static_package_arch)
  include(cmake/static_package.cmake)
endif()

# The source package, keyfit-VERSION.tar.gz: what git tracks, each file with
# its mode from git, in a folder keyfit-VERSION (cpack's top folder).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME keyfit-${PROJECT_VERSION})
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "")
set(CPACK_SOURCE_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};keyfit;source;/")
set(CPACK_KEYFIT_TRACKED_FILES "")
find_package(Git QUIET)
if(Git_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  # Each line "MODE PATH", as cpack checks again before it packs them.
  execute_process(COMMAND ${GIT_EXECUTABLE} ls-files -s WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE tracked)
  string(REGEX REPLACE " [0-9a-f]+ [0-9]+\t" " " CPACK_KEYFIT_TRACKED_FILES "${tracked}")
  set(CPACK_KEYFIT_GIT ${GIT_EXECUTABLE})
  string(REGEX MATCHALL "[^\n]+" tracked_lines "${CPACK_KEYFIT_TRACKED_FILES}")
  foreach(line IN LISTS tracked_lines)
    string(REGEX MATCH "^(100644|100755) ([^\"$;]+)$" tracked "${line}")
    if(NOT tracked)
      message(FATAL_ERROR "git ls-files: a tracked file the source package cannot hold: ${line}")
    endif()
    set(path ${CMAKE_MATCH_2})
    set(kind FILES)
    if(CMAKE_MATCH_1 STREQUAL 100755)
      set(kind PROGRAMS)
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    install(${kind} ${path} DESTINATION ./${folder} COMPONENT source EXCLUDE_FROM_ALL)
  endforeach()
endif()
include(CPack)
