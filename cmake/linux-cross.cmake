# Cross-compiling for Linux on ARM with Debian's cross compilers; the
# target's libraries (ncurses' tinfo, the C library) come from its multiarch
# packages in /usr/lib/<triplet>. Included by the toolchain file of each
# architecture, which sets LOGTALLY_LINUX_TARGET (the GNU triplet) and
# LOGTALLY_QEMU (the qemu-user program that runs it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LOGTALLY_LINUX_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${LOGTALLY_LINUX_TARGET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${LOGTALLY_LINUX_TARGET})
# The host's own libraries are never the target's.
list(APPEND CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
# The tests and tools run under qemu-user. It finds the target's loader and
# shared libraries where multiarch puts them (libc6, libstdc++6 of the
# target); its -L, which would look below the cross toolchain's root
# instead, breaks fork: a forked child never gets to exec.
find_program(LOGTALLY_QEMU_PROGRAM NAMES ${LOGTALLY_QEMU})
if(LOGTALLY_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LOGTALLY_QEMU_PROGRAM})
endif()
# pkg-config (FindCurses asks it) reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${LOGTALLY_LINUX_TARGET}/pkgconfig:/usr/share/pkgconfig)
