# Linux with musl, keyfit and its tests each one static program built by
# zig c++, for the toolchain files that set CMAKE_SYSTEM_PROCESSOR, zig_target
# and cross_qemu: the program needs no library on the machine that runs it.
# A build for the host's own processor runs its tests natively; another one
# runs them under qemu-user, which needs no library tree for a static
# program.
set(CMAKE_SYSTEM_NAME Linux)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The host's nm reads the ELF objects for the check of the C library; llvm's
# strip, which reads them for any processor, strips the packaged program.
find_program(CMAKE_NM nm)
find_program(CMAKE_STRIP NAMES llvm-strip llvm-strip-16 llvm-strip-15 llvm-strip-14)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  set(cross_runs_natively TRUE)
else()
  find_program(KEYFIT_QEMU ${cross_qemu})
  if(KEYFIT_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KEYFIT_QEMU})
  endif()
endif()
