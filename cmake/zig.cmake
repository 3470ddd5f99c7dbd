# keyfit built by zig's C++ compiler (clang with zig's own C libraries and
# libc++) for another system, for the toolchain files that set
# CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR and zig_target (as zig -target
# names it). zig 0.11.0 is found on PATH, or given as -DKEYFIT_ZIG=PATH;
# .ci/fetch_zig.sh fetches and checks it.
find_program(KEYFIT_ZIG zig)
if(NOT KEYFIT_ZIG)
  message(FATAL_ERROR "zig not found: these builds need zig 0.11.0 on PATH or as -DKEYFIT_ZIG=PATH "
                      "(export PATH=\"$(.ci/fetch_zig.sh):$PATH\" fetches and checks it)")
endif()
# The compile checks of try_compile read this file again, with the same zig.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KEYFIT_ZIG)

# "zig c++ -target TARGET": the compiler, and its first words.
set(CMAKE_C_COMPILER ${KEYFIT_ZIG} cc -target ${zig_target})
set(CMAKE_CXX_COMPILER ${KEYFIT_ZIG} c++ -target ${zig_target})
# zig's own llvm-ar and ranlib make archives that its linker reads, Mach-O
# ones included.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "\"${KEYFIT_ZIG}\" ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "\"${KEYFIT_ZIG}\" ar q <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "\"${KEYFIT_ZIG}\" ranlib <TARGET>")
endforeach()

# Nothing from the host's libraries or headers.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig_rules.cmake)
