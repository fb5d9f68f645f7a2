# Cross-builds for 64-bit little-endian MIPS Linux (mips64el), and runs the tests under
# qemu's user-mode emulation.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(QUORVEX_TRIPLE mips64el-linux-gnuabi64)
set(QUORVEX_DEBIAN_ARCHITECTURE mips64el)
set(QUORVEX_QEMU qemu-mips64el)
# Under qemu, Mesa's OpenGL driver (swrast_dri.so) dies of a bus error as the renderer is
# made, so the program runs there on SDL's own software renderer.
set(QUORVEX_EMULATED_ENVIRONMENT SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
