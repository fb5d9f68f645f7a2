# Cross-builds for 32-bit ARM Linux with hardware floating point (armhf), and runs the tests
# under qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORVEX_TRIPLE arm-linux-gnueabihf)
set(QUORVEX_DEBIAN_ARCHITECTURE armhf)
set(QUORVEX_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
