# Cross-builds for 64-bit ARM Linux, and runs the tests under qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORVEX_TRIPLE aarch64-linux-gnu)
set(QUORVEX_DEBIAN_ARCHITECTURE arm64)
set(QUORVEX_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
