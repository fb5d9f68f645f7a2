# Cross-builds for 32-bit little-endian MIPS Linux (mipsel), and runs the tests under qemu's
# user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(QUORVEX_TRIPLE mipsel-linux-gnu)
set(QUORVEX_DEBIAN_ARCHITECTURE mipsel)
set(QUORVEX_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
