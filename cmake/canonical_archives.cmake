# Run by cpack once it has made a package (CPACK_POST_BUILD_SCRIPTS): the
# package is rewritten so that it depends neither on the order in which the
# file system lists a folder, nor on who built it and with which umask; a
# .tar.gz or .zip with its entries in name order, owned by root, at the time of
# SOURCE_DATE_EPOCH, and a .deb with fixed modes on its members
# (packaging/canonical_archive.py).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT CPACK_KEYFIT_PYTHON)
    message(FATAL_ERROR "python3 not found: it puts ${package} in order (the Debian package python3)")
  endif()
  execute_process(COMMAND ${CPACK_KEYFIT_PYTHON} ${CPACK_KEYFIT_SOURCE_DIR}/packaging/canonical_archive.py ${package}
                          $ENV{SOURCE_DATE_EPOCH} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package} could not be put in order")
  endif()
endforeach()
