# Cross-builds for 32-bit x86 Linux. An x86-64 machine runs the tests itself, through the
# cross compiler's own dynamic loader and libraries.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUORVEX_TRIPLE i686-linux-gnu)
set(QUORVEX_RUNNER /usr/${QUORVEX_TRIPLE}/lib/ld-linux.so.2
                   --library-path /usr/${QUORVEX_TRIPLE}/lib)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
