# Shared by the toolchain files beside it: a cross-build with the Debian cross compiler for
# QUORVEX_TRIPLE (for Linux unless CMAKE_SYSTEM_NAME says otherwise), its tests run by
# QUORVEX_RUNNER, or under the qemu user-mode emulator QUORVEX_QEMU. The parts that need SDL
# are left out unless SDL for the target is found: in CMAKE_SYSROOT, where scripts/sysroot
# puts it.
if(NOT CMAKE_SYSTEM_NAME)
  set(CMAKE_SYSTEM_NAME Linux)
endif()
set(CMAKE_C_COMPILER ${QUORVEX_TRIPLE}-gcc${QUORVEX_COMPILER_SUFFIX})
set(CMAKE_CXX_COMPILER ${QUORVEX_TRIPLE}-g++${QUORVEX_COMPILER_SUFFIX})

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Header-only libraries of the build machine serve every target.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

if(QUORVEX_QEMU)
  find_program(QUORVEX_QEMU_BINARY ${QUORVEX_QEMU})
  if(NOT QUORVEX_QEMU_BINARY)
    message(FATAL_ERROR "${QUORVEX_QEMU} (Debian's qemu-user) is needed to run the tests")
  endif()
  # The target's libraries: the sysroot's, or the cross compiler's own C and C++ runtimes.
  set(libraries /usr/${QUORVEX_TRIPLE})
  if(CMAKE_SYSROOT)
    set(libraries ${CMAKE_SYSROOT})
  endif()
  # Two things hang under qemu's user-mode emulation, and the tests go without them: the
  # child that SDL's D-Bus forks to start a session bus, and Mesa's llvmpipe renderer, for
  # which its plainer softpipe stands in. A toolchain file may add settings of its own in
  # QUORVEX_EMULATED_ENVIRONMENT.
  find_program(QUORVEX_ENV_BINARY env REQUIRED)
  set(QUORVEX_RUNNER ${QUORVEX_ENV_BINARY} DBUS_SESSION_BUS_ADDRESS=disabled:
                     GALLIUM_DRIVER=softpipe ${QUORVEX_EMULATED_ENVIRONMENT}
                     ${QUORVEX_QEMU_BINARY} -L ${libraries})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEX_RUNNER})

# A sysroot of another release than the cross compiler's (riscv64's, Debian 13's, from
# Debian 12) holds its own C library, which its SDL2 needs: the linker takes it ahead of the
# cross compiler's own, as it takes every -L directory ahead of the compiler's.
if(CMAKE_SYSROOT AND EXISTS ${CMAKE_SYSROOT}/usr/lib/${QUORVEX_TRIPLE}/libc.so)
  set(CMAKE_C_STANDARD_LIBRARIES "-L${CMAKE_SYSROOT}/usr/lib/${QUORVEX_TRIPLE}")
  set(CMAKE_CXX_STANDARD_LIBRARIES "-L${CMAKE_SYSROOT}/usr/lib/${QUORVEX_TRIPLE}")
endif()
