# The hardening of Debian's own package builds (dpkg-buildflags with
# hardening=+all): checked buffer and string functions where optimising,
# stack protection, a position-independent program, and relocations made
# read-only once the program is loaded. Not with the sanitizers, which check
# more their own way, and not where the toolchain has no such flags (Windows).
if(WIN32 OR KEYFIT_SANITIZE OR KEYFIT_THREAD_SANITIZE OR KEYFIT_FUZZ)
  return()
endif()
include(CheckLinkerFlag)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -fPIE
                    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
check_linker_flag(CXX "-pie" KEYFIT_LINKER_PIE)
check_linker_flag(CXX "-Wl,-z,relro,-z,now" KEYFIT_LINKER_RELRO_NOW)
if(KEYFIT_LINKER_PIE)
  add_link_options(-pie)
endif()
if(KEYFIT_LINKER_RELRO_NOW)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
