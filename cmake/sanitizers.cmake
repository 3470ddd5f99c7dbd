# Instrumented builds: everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, or the libFuzzer build (clang only), where
# everything is instrumented for coverage and checked by the sanitizers and by
# the assertions.
option(KEYFIT_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KEYFIT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

option(KEYFIT_FUZZ "Build the libFuzzer target for the dialogue" OFF)
if(KEYFIT_FUZZ)
  # Optimised as a release is, but with the assertions on (after the build
  # type's -DNDEBUG): a broken precondition is a crash the fuzzer reports.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -UNDEBUG)
  add_link_options(-fsanitize=address,undefined)
endif()
