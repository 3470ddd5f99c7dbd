# Linux on x86-64, one static program with musl, built by zig c++; its tests
# run natively on an x86-64 host.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(static_package_arch x86_64)
set(zig_target x86_64-linux-musl)
set(cross_qemu qemu-x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-linux-static.cmake)
