# The tests, with GoogleTest and CTest: on POSIX systems one suite of the
# portable tests, the end-to-end transcripts and the key wait at a
# pseudo-terminal, plus the layer and manual checks; on Windows the suites of
# windows_tests.cmake.
include(CTest)
# Seconds allowed to each test of the transform and of the search by
# transform, in every suite (see keyfit_discover_tests): 30, and 90 under the
# sanitizers and in the cross builds' emulators, which run them several times
# slower (the storage of four calls on a lock of 2,000,000 cells took past 30
# s under the sanitizers, four tests at a time).
if(KEYFIT_SANITIZE OR KEYFIT_THREAD_SANITIZE OR CMAKE_CROSSCOMPILING)
  set(keyfit_transform_timeout 90)
else()
  set(keyfit_transform_timeout 30)
endif()
# The tests that need no operating system of their own, in both suites.
set(keyfit_portable_tests
    tests/matrix_test.cc
    tests/search_test.cc
    tests/search_work_test.cc
    tests/search_storage_test.cc
    tests/bit_rows_test.cc
    tests/fourier_test.cc tests/search_by_transform_test.cc
    tests/search_death_test.cc
    tests/orientation_test.cc
    tests/input_test.cc
    tests/output_test.cc
    tests/counted_lines_test.cc
    tests/number_line_test.cc
    tests/dialogue_test.cc
    tests/transcripts_test.cc
    tests/threads_test.cc
    tests/processors_test.cc
    tests/threaded_dialogue_test.cc
    tests/refused_storage_test.cc
    tests/key_record_test.cc
    tests/memory_console.cc
    tests/watched_storage.cc)
# Tests asked for and not buildable are an error, never a run of no tests.
if(BUILD_TESTING AND NOT WIN32)
  if(CMAKE_CROSSCOMPILING)
    # The installed GoogleTest is the host's: a cross build makes its own.
    include(cmake/googletest_sources.cmake)
  else()
    find_package(GTest)
  endif()
  if(NOT TARGET GTest::gtest_main)
    message(FATAL_ERROR "GoogleTest not found: the tests need it (on Debian and Ubuntu the package libgtest-dev: "
                        "sudo apt-get install libgtest-dev). To build keyfit alone, without the tests, "
                        "configure with -DBUILD_TESTING=OFF, as cmake --workflow --preset run does.")
  endif()
  # The manual's test renders it with groff and man.
  find_program(KEYFIT_GROFF groff)
  find_program(KEYFIT_MAN man)
  if(NOT KEYFIT_GROFF OR NOT KEYFIT_MAN)
    message(FATAL_ERROR "groff or man not found: the manual's test needs them (on Debian and Ubuntu the packages "
                        "groff-base and man-db: sudo apt-get install groff-base man-db).")
  endif()
  add_executable(keyfit_tests
    ${keyfit_portable_tests}
    tests/program_runner.cc
    tests/end_to_end_test.cc
    tests/key_wait_test.cc
    tests/threads_posix_test.cc
    tests/search_cost_test.cc
    tests/user_documents_test.cc)
  # util: openpty, for the pseudo-terminal of the key-wait tests.
  target_link_libraries(keyfit_tests PRIVATE keyfit_dialogue keyfit_search_tuning GTest::gtest_main util)
  target_compile_definitions(keyfit_tests PRIVATE KEYFIT_BINARY="$<TARGET_FILE:keyfit>"
                                                 KEYFIT_TRANSCRIPTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/transcripts"
                                                 KEYFIT_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(KEYFIT_HAVE_SCHED_GETAFFINITY)
    target_compile_definitions(keyfit_tests PRIVATE KEYFIT_HAVE_SCHED_GETAFFINITY=1)
  endif()
  if(KEYFIT_SANITIZE OR KEYFIT_THREAD_SANITIZE)
    target_compile_definitions(keyfit_tests PRIVATE KEYFIT_SANITIZED=1)
  endif()
  add_dependencies(keyfit_tests keyfit)
  include(GoogleTest)
  # Each test of keyfit_tests as a CTest test, but those of the gtest filter
  # `left_out` (":A.B:C.D", or empty). The transform's tests and those of the
  # search by transform (Fourier*, SearchByTransform*) take at most 3.2 s
  # (release), 5.1 s (sanitizers) and 8.8 s (s390x under qemu-user) each:
  # they have a short timeout of their own, so that a transform that never
  # ends fails them within seconds, not after CTest's default of 1500.
  set(transform_tests "Fourier*:SearchByTransform*")
  function(keyfit_discover_tests discovery_timeout left_out)
    gtest_discover_tests(keyfit_tests DISCOVERY_TIMEOUT ${discovery_timeout}
                         TEST_FILTER "${transform_tests}-${left_out}" PROPERTIES TIMEOUT ${keyfit_transform_timeout})
    gtest_discover_tests(keyfit_tests DISCOVERY_TIMEOUT ${discovery_timeout}
                         TEST_FILTER "-${transform_tests}${left_out}")
  endfunction()
  if(CMAKE_CROSSCOMPILING)
    # Linux on another processor: the suite under qemu-user.
    include(cmake/linux_cross_tests.cmake)
  else()
    keyfit_discover_tests(30 "")
  endif()
  # Host tools on the sources and the manual, with no emulator in any build.
  add_test(NAME Layers.IncludeOneWay COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_layers.sh ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME Layers.CheckFailsOnEachFault
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_layers_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME CLibrary.OnlyPosixAndIsoC
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_c_library.sh ${CMAKE_NM}
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/c_library_allowlist.txt $<TARGET_OBJECTS:keyfit>
                   $<TARGET_FILE:keyfit_text> $<TARGET_FILE:keyfit_transform> $<TARGET_FILE:keyfit_core>
                   $<TARGET_FILE:keyfit_search> $<TARGET_FILE:keyfit_console>
                   $<TARGET_FILE:keyfit_dialogue>)
  add_test(NAME Manual.RendersWithoutWarnings
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_manual.sh ${CMAKE_CURRENT_BINARY_DIR}/keyfit.1)
endif()

# The Windows tests: under Wine when cross-built, directly on Windows.
if(WIN32 AND BUILD_TESTING)
  include(cmake/windows_tests.cmake)
endif()
