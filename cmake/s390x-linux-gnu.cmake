# Cross-builds for 64-bit IBM Z Linux (s390x), which is big-endian, and runs the tests under
# qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUORVEX_TRIPLE s390x-linux-gnu)
set(QUORVEX_DEBIAN_ARCHITECTURE s390x)
set(QUORVEX_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
