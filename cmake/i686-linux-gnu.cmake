# Cross-builds for 32-bit x86 Linux (i386). An x86-64 machine runs the tests itself, through
# the cross compiler's own dynamic loader and libraries; a build against the target's SDL in
# a sysroot runs them under qemu's user-mode emulation, which finds every library there.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUORVEX_TRIPLE i686-linux-gnu)
set(QUORVEX_DEBIAN_ARCHITECTURE i386)
if(CMAKE_SYSROOT)
  set(QUORVEX_QEMU qemu-i386)
else()
  set(QUORVEX_RUNNER /usr/${QUORVEX_TRIPLE}/lib/ld-linux.so.2
                     --library-path /usr/${QUORVEX_TRIPLE}/lib)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
