# Linux on another processor with Debian's cross compilers (g++-TRIPLET),
# for the toolchain files that set cross_triplet and cross_qemu. The tests
# run under qemu-user with the target's libraries from /usr/TRIPLET; no
# binfmt handler is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)
set(CMAKE_AR ${cross_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${cross_triplet}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${cross_triplet}-strip CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${cross_triplet}-objdump CACHE FILEPATH "")
set(CMAKE_NM ${cross_triplet}-nm CACHE FILEPATH "")

# Libraries and headers from the target's tree only, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's libraries come from its tree alone: without the library path
# the loader takes the host's cache, which can name a host library of the
# same kind (Debian's libc6-i386 in /lib32), one that does not match the
# target's loader (a fork then never returns).
find_program(KEYFIT_QEMU ${cross_qemu})
if(KEYFIT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KEYFIT_QEMU} -L /usr/${cross_triplet} -E
                                    LD_LIBRARY_PATH=/usr/${cross_triplet}/lib)
endif()
