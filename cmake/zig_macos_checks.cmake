# The checks of a macOS build made on another system, where no test can run
# keyfit: the C library functions its objects take, read by llvm-nm, which
# reads Mach-O. Included at the end of project() (CMAKE_PROJECT_INCLUDE, set
# by the macOS presets, which build without the suite); the targets named
# here are made afterwards, and their objects found when the build files are
# written.
if(NOT CMAKE_NM MATCHES "llvm-nm")
  find_program(KEYFIT_LLVM_NM NAMES llvm-nm llvm-nm-16 llvm-nm-15 llvm-nm-14)
  if(NOT KEYFIT_LLVM_NM)
    message(FATAL_ERROR "llvm-nm not found: it reads the Mach-O objects for the check of the C library "
                        "(Debian: the package llvm-14)")
  endif()
  set(CMAKE_NM ${KEYFIT_LLVM_NM})
endif()
enable_testing()
add_test(NAME CLibrary.OnlyPosixAndIsoC
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_c_library.sh ${CMAKE_NM}
                 ${CMAKE_CURRENT_SOURCE_DIR}/tests/c_library_allowlist.txt $<TARGET_OBJECTS:keyfit>
                 $<TARGET_FILE:keyfit_text> $<TARGET_FILE:keyfit_transform> $<TARGET_FILE:keyfit_core>
                 $<TARGET_FILE:keyfit_search> $<TARGET_FILE:keyfit_console>
                 $<TARGET_FILE:keyfit_dialogue>)
