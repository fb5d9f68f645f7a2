# Cross-builds for 64-bit little-endian MIPS Linux (mips64el), and runs the tests under
# qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(QUORVEX_TRIPLE mips64el-linux-gnuabi64)
set(QUORVEX_DEBIAN_ARCHITECTURE mips64el)
set(QUORVEX_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
