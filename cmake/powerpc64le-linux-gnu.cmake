# Cross-builds for 64-bit little-endian POWER Linux (ppc64el), and runs the tests under
# qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(QUORVEX_TRIPLE powerpc64le-linux-gnu)
set(QUORVEX_DEBIAN_ARCHITECTURE ppc64el)
set(QUORVEX_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
