# Linux on 32-bit ARM with hardware floating point (armhf, ARMv7) with
# Debian's cross compiler (scripts/build-arm.sh).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(LOGTALLY_LINUX_TARGET arm-linux-gnueabihf)
set(LOGTALLY_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# GCC's notes that the passing of some arguments changed in GCC 7.1 concern
# code built by older compilers, which nothing here links against.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
