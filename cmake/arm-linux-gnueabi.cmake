# Cross-builds for 32-bit ARM Linux with floating point in software (armel), and runs the
# tests under qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORVEX_TRIPLE arm-linux-gnueabi)
set(QUORVEX_DEBIAN_ARCHITECTURE armel)
set(QUORVEX_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
