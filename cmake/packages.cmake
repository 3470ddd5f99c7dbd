# The packages, made by cpack in the build folder: the Debian package, or on
# Windows the ZIP. Both hold a stripped program.
set(CPACK_PACKAGE_NAME keyfit)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
include(cmake/debian_package.cmake)
# On Windows the package is keyfit-VERSION-win64.zip instead.
if(WIN32)
  include(cmake/windows_package.cmake)
endif()
include(CPack)
