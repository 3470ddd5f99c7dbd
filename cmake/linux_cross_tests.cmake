# The suite of a Linux build for another processor, run under qemu-user: the
# portable tests, the end-to-end transcripts, and the key wait and job
# control at a pseudo-terminal, whose calls and signals qemu-user carries
# through to the system.
# A static build for the host's own processor (zig-linux-static.cmake) runs
# natively, its whole suite as a native build does.
if(cross_runs_natively)
  keyfit_discover_tests(30 "")
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "${cross_qemu} not found (Debian: qemu-user): the tests of this cross build cannot run; "
                      "-DBUILD_TESTING=OFF builds keyfit alone")
endif()

# keyfit, started by the end-to-end and key-wait tests, runs under the same
# emulator as they do.
set(emulator_words "")
foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR})
  string(APPEND emulator_words "\"${word}\",")
endforeach()
target_compile_definitions(keyfit_tests PRIVATE "KEYFIT_EMULATOR=${emulator_words}")

# Tests that cannot hold under qemu-user, kept as disabled tests so that every
# run lists them:
# - qemu-user keeps an address-space limit (RLIMIT_AS) for itself and never
#   sets it, so keyfit runs unlimited and its storage is never refused.
# - The 67 million prompts of the storage that is never filled take keyfit
#   13 s (arm64) to 30 s (s390x) under qemu-user, at or beyond the run's
#   20-second timeout.
# - The folded grids and the storage of four calls of the search by
#   transform, transforms of millions of points in double precision, pass
#   their timeout under qemu-user on i386. The folding is integer indexing,
#   and the transform and the storage the same on every processor
#   (Fourier.* runs here); both run natively, under the sanitizers and under
#   Wine.
set(not_under_qemu EndToEnd.StorageRefusedByTheSystem EndToEnd.StorageThatIsNeverFilledCostsNoMemory
                   SearchByTransform.FoldedGridsAgainstThePlainSearch
                   SearchByTransform.StorageOfFourCallsStaysWithinTheBound)
string(JOIN ":" not_under_qemu_filter ${not_under_qemu})
keyfit_discover_tests(60 ":${not_under_qemu_filter}")
foreach(test ${not_under_qemu})
  add_test(NAME ${test} COMMAND keyfit_tests --gtest_filter=${test})
  set_tests_properties(${test} PROPERTIES DISABLED TRUE)
endforeach()
