# Read by CMake after its rules for the compiler (CMAKE_USER_MAKE_RULES_OVERRIDE
# in zig.cmake): for macOS CMake asks the linker for its search paths with
# -Wl,-v, which zig's linker refuses, so that CMake would learn neither the
# size of a pointer nor the implicit libraries.
foreach(lang C CXX)
  if(CMAKE_${lang}_VERBOSE_FLAG)
    set(CMAKE_${lang}_VERBOSE_FLAG "-v")
  endif()
endforeach()
