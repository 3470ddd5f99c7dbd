# macOS on x86-64 (Intel Macs), built by zig c++; nothing here runs it.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# From macOS 11 (Big Sur) on, as the arm64 build; zig's own default is 11.7.
set(zig_target x86_64-macos.11.0)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
