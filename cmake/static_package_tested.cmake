# Run by cpack before it packs a static program (CPACK_PRE_BUILD_SCRIPTS, set
# by static_package.cmake): the program zig built is packed only once its
# whole suite has passed after it was last built, as the workflow presets
# linux-static-ARCH do (configure, build, test, package). A build configured
# with -DKEYFIT_PACK_UNTESTED=ON, only ever made to be compared with a tested
# one, is packed as it is.
if(CPACK_KEYFIT_PACK_UNTESTED)
  return()
endif()
set(build ${CPACK_KEYFIT_BINARY_DIR})
set(log ${build}/Testing/Temporary/LastTest.log)
set(refusal "${CPACK_PACKAGE_FILE_NAME} not made: keyfit built by zig is packed only after its tests")
if(NOT EXISTS ${build}/keyfit_tests)
  message(FATAL_ERROR "${refusal}, and this build has none (configured with BUILD_TESTING=OFF)")
endif()
if(NOT EXISTS ${log} OR ${build}/keyfit IS_NEWER_THAN ${log} OR ${build}/keyfit_tests IS_NEWER_THAN ${log})
  message(FATAL_ERROR "${refusal}, which have not run since it was built: ctest --preset ${CPACK_KEYFIT_PRESET}")
endif()
# A failure of the last run is in its log; ctest leaves the list of failures
# of an earlier run in place when a later one passes, so that list counts only
# when nothing was built after it.
set(failures ${build}/Testing/Temporary/LastTestsFailed.log)
file(STRINGS ${log} failed REGEX "^Test (Failed|Not Run)")
if(failed OR (EXISTS ${failures} AND NOT ${build}/keyfit IS_NEWER_THAN ${failures}
              AND NOT ${build}/keyfit_tests IS_NEWER_THAN ${failures}))
  message(FATAL_ERROR "${refusal}, and some of them failed (${failures})")
endif()
# The whole suite: every test the build has, none left out by a filter.
# ctest -N, which counts them, writes a log of its own in place of the last
# run's: that one is put back as it was, its time included.
file(STRINGS ${log} first_test REGEX "^1/[0-9]+ Test: " LIMIT_COUNT 1)
file(STRINGS ${log} end REGEX "^End testing: ")
set(kept ${CPACK_TOPLEVEL_DIRECTORY}/last_test_run)
file(COPY ${log} DESTINATION ${kept})
execute_process(COMMAND ${CPACK_KEYFIT_CTEST} -N WORKING_DIRECTORY ${build} OUTPUT_VARIABLE listing)
file(REMOVE ${log})
file(COPY ${kept}/LastTest.log DESTINATION ${build}/Testing/Temporary)
string(REGEX MATCH "Total Tests: ([0-9]+)" total "${listing}")
set(total ${CMAKE_MATCH_1})
if(NOT total OR NOT first_test MATCHES "^1/${total} Test: " OR NOT end)
  message(FATAL_ERROR "${refusal}: the last run was not the whole suite of ${total} tests: ctest --preset ${CPACK_KEYFIT_PRESET}")
endif()
