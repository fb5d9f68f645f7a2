# Cross-builds for 64-bit ARM Linux, and runs the tests under qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORVEX_TRIPLE aarch64-linux-gnu)
find_program(QEMU_AARCH64 qemu-aarch64)
if(NOT QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 (Debian's qemu-user) is needed to run the aarch64 tests")
endif()
set(QUORVEX_RUNNER ${QEMU_AARCH64} -L /usr/${QUORVEX_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
