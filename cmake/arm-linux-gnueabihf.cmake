# Cross-builds for 32-bit ARM Linux with hardware floating point (armhf), and runs the tests
# under qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORVEX_TRIPLE arm-linux-gnueabihf)
find_program(QEMU_ARM qemu-arm)
if(NOT QEMU_ARM)
  message(FATAL_ERROR "qemu-arm (Debian's qemu-user) is needed to run the armhf tests")
endif()
set(QUORVEX_RUNNER ${QEMU_ARM} -L /usr/${QUORVEX_TRIPLE})
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
