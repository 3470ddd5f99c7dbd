# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE): every
# time stamp in a package is the newest changelog entry's, in UTC, unless the
# caller sets SOURCE_DATE_EPOCH; and the source package is the install
# component "source", the files that git tracked when the build was configured.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KEYFIT_SOURCE_DATE_EPOCH})
endif()
# A ZIP entry's time is a local time: the same in every time zone.
set(ENV{TZ} UTC0)

if(CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
  if(NOT CPACK_KEYFIT_TRACKED_FILES)
    message(FATAL_ERROR "The source package holds the files git tracks: configure a git checkout, with git installed.")
  endif()
  execute_process(COMMAND ${CPACK_KEYFIT_GIT} ls-files -s WORKING_DIRECTORY ${CPACK_KEYFIT_SOURCE_DIR} OUTPUT_VARIABLE tracked)
  string(REGEX REPLACE " [0-9a-f]+ [0-9]+\t" " " tracked "${tracked}")
  if(NOT tracked STREQUAL CPACK_KEYFIT_TRACKED_FILES)
    message(FATAL_ERROR "git tracks other files than when the build was configured: configure it again.")
  endif()
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL source)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()
