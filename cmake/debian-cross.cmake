# Shared by the toolchain files beside it: a cross-build for Linux with the Debian cross
# compiler for QUORVEX_TRIPLE, its tests run by QUORVEX_RUNNER. The parts that need SDL are
# left out unless SDL for the target is found.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUORVEX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEX_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Header-only libraries of the build machine serve every target.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEX_RUNNER})
