# GoogleTest built here from its sources, for a build whose target the
# installed libraries are not for (Debian's libgtest-dev puts the sources in
# /usr/src/googletest). Gives GTest::gtest_main when the sources are there.
set(KEYFIT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for cross-built tests")
if(NOT TARGET GTest::gtest_main AND EXISTS ${KEYFIT_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KEYFIT_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Not keyfit's code: g++ 12 finds a false -Wrestrict in it for some targets,
  # and keyfit's warnings as errors are not for it.
  target_compile_options(gtest PRIVATE -w)
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
