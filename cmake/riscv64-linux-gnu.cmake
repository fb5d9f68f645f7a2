# Cross-builds for 64-bit RISC-V Linux (riscv64), and runs the tests under qemu's user-mode
# emulation.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QUORVEX_TRIPLE riscv64-linux-gnu)
set(QUORVEX_DEBIAN_ARCHITECTURE riscv64)
set(QUORVEX_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
