# macOS on 64-bit Arm (Apple silicon), built by zig c++; nothing here runs it.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
# From macOS 11 (Big Sur), the first for Apple silicon, on.
set(zig_target aarch64-macos.11.0)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
