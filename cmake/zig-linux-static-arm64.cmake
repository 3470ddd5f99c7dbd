# Linux on 64-bit Arm (arm64), one static program with musl, built by
# zig c++; its tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(static_package_arch arm64)
set(zig_target aarch64-linux-musl)
set(cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-linux-static.cmake)
