# The Windows tests: the core, text and dialogue tests and the key record
# rule, keyfit.exe run on the hand-written transcripts, and the key wait and a
# typed dialogue at a real console. Cross-built, they run under Wine, with one
# Wine server in a prefix of this build folder kept for the whole test run.

# GoogleTest for this build: an installed one (MSYS2's), or built here from
# its sources. Tests asked for and not buildable are an error, never a run of
# no tests.
include(${PROJECT_SOURCE_DIR}/cmake/googletest_sources.cmake)
if(NOT TARGET GTest::gtest_main)
  message(FATAL_ERROR "GoogleTest not found: the Windows tests need its sources in ${KEYFIT_GOOGLETEST_SOURCE} "
                      "(on Debian and Ubuntu the package googletest, which libgtest-dev brings: "
                      "sudo apt-get install googletest; elsewhere set KEYFIT_GOOGLETEST_SOURCE to a copy of them). "
                      "To build keyfit.exe alone, without the tests, configure with -DBUILD_TESTING=OFF.")
endif()

if(CMAKE_CROSSCOMPILING)
  find_program(KEYFIT_WINE wine)
  find_program(KEYFIT_PYTHON python3)
  if(NOT KEYFIT_WINE)
    message(FATAL_ERROR "Wine not found: the cross-built Windows tests run under it (on Debian and Ubuntu the "
                        "packages wine and wine64: sudo apt-get install wine wine64). To build keyfit.exe alone, "
                        "without the tests, configure with -DBUILD_TESTING=OFF.")
  endif()
  if(NOT KEYFIT_PYTHON)
    message(FATAL_ERROR "Python not found: the Windows tests at a console need it (on Debian and Ubuntu the "
                        "package python3: sudo apt-get install python3). To build keyfit.exe alone, without "
                        "the tests, configure with -DBUILD_TESTING=OFF.")
  endif()
  set(wine_prefix ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${wine_prefix} WINEDEBUG=-all DISPLAY= ${KEYFIT_WINE})
  # Wine shows the host's files on drive Z:.
  set(transcripts Z:${PROJECT_SOURCE_DIR}/tests/transcripts)
else()
  set(transcripts ${PROJECT_SOURCE_DIR}/tests/transcripts)
endif()

add_executable(keyfit_windows_tests
  ${keyfit_portable_tests}
  tests/program_runner_windows.cc
  tests/end_to_end_windows_test.cc
  tests/threads_windows_test.cc)
add_executable(keyfit_console_tests tests/key_wait_windows_test.cc tests/program_runner_windows.cc)
foreach(tests keyfit_windows_tests keyfit_console_tests)
  target_link_libraries(${tests} PRIVATE keyfit_dialogue keyfit_search_tuning GTest::gtest_main)
  target_compile_definitions(${tests} PRIVATE KEYFIT_TRANSCRIPTS="${transcripts}")
  target_link_options(${tests} PRIVATE -static)
  add_dependencies(${tests} keyfit)
endforeach()

if(CMAKE_CROSSCOMPILING)
  # The console tests need a console: Wine gives one to a program whose
  # standard input is a pseudo-terminal.
  set_target_properties(keyfit_console_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${KEYFIT_PYTHON};${PROJECT_SOURCE_DIR}/tests/at_console.py;100;${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

include(GoogleTest)
# Found in the sources rather than by running the programs, so that the build
# itself never starts Wine. A test listed but not in the program runs nothing,
# and that fails.
gtest_add_tests(TARGET keyfit_windows_tests TEST_LIST windows_tests)
gtest_add_tests(TARGET keyfit_console_tests TEST_LIST console_tests)
set_tests_properties(${windows_tests} ${console_tests} PROPERTIES TIMEOUT 120
                     FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
# The tests of the transform and of the search by transform, under the
# short timeout of tests.cmake.
set(transform_tests ${windows_tests})
list(FILTER transform_tests INCLUDE REGEX "^(Fourier|SearchByTransform)")
set_tests_properties(${transform_tests} PROPERTIES TIMEOUT ${keyfit_transform_timeout})

# keyfit.exe must load no DLL beyond the system's own.
add_test(NAME Windows.OnlySystemDlls
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/check_windows_dlls.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:keyfit>)

if(CMAKE_CROSSCOMPILING)
  # keyfit.exe at a terminal that is Wine's controlling terminal, typed at
  # byte by byte as a user types.
  add_test(NAME KeyWaitWindows.TypedAtTheTerminal
           COMMAND ${KEYFIT_PYTHON} ${PROJECT_SOURCE_DIR}/tests/keyfit_at_terminal.py $<TARGET_FILE:keyfit>
                   ${PROJECT_SOURCE_DIR}/tests/transcripts/one_tooth_beside_a_solid_cell
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(KeyWaitWindows.TypedAtTheTerminal PROPERTIES TIMEOUT 300)
  list(APPEND console_tests KeyWaitWindows.TypedAtTheTerminal)

  add_test(NAME Wine.StartServer COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine_server.sh start)
  add_test(NAME Wine.StopServer COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine_server.sh stop)
  set_tests_properties(Wine.StartServer Wine.StopServer PROPERTIES ENVIRONMENT WINEPREFIX=${wine_prefix})
  set_tests_properties(Wine.StartServer PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(Wine.StopServer PROPERTIES FIXTURES_CLEANUP wine)
  set_tests_properties(${windows_tests} ${console_tests} PROPERTIES FIXTURES_REQUIRED wine)
endif()
