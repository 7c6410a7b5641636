# Linux on 64-bit ARM (arm64, aarch64) with Debian's cross compiler
# (scripts/build-arm.sh).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LOGTALLY_LINUX_TARGET aarch64-linux-gnu)
set(LOGTALLY_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
