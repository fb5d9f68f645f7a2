# Cross-builds for 64-bit Windows with Debian's MinGW-w64, in its POSIX-threads flavour, and
# runs the tests under Wine. Every program links the C and C++ runtimes and the threads
# library statically, so that it needs no DLL but Windows' own and SDL2.dll, and carries no
# time stamp.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORVEX_TRIPLE x86_64-w64-mingw32)
set(QUORVEX_COMPILER_SUFFIX -posix)
set(CMAKE_RC_COMPILER ${QUORVEX_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
# No build time in SDL2.dll either: it is built with this file too.
set(CMAKE_SHARED_LINKER_FLAGS_INIT -Wl,--no-insert-timestamp)
find_program(WINE wine)
if(NOT WINE)
  message(FATAL_ERROR "Wine (Debian's wine and wine64) is needed to run the Windows tests")
endif()
set(QUORVEX_RUNNER ${WINE})
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
