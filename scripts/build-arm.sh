#!/usr/bin/env bash
# Builds the Linux programs (logtally, logtally286) and the suite for ARM
# with Debian's cross compilers: 64-bit (arm64) into build-arm/arm64/ and
# 32-bit with hardware floating point (armhf, a Raspberry Pi's Raspberry Pi
# OS of 32 bits) into build-arm/armhf/. The suite runs under qemu-user:
# (cd build-arm/arm64 && ctest). Arguments name the architectures to build
# (default: both).
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps.sh arm
jobs=${LOGTALLY_JOBS:-$(nproc)}
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(arm64 armhf)
for arch in "${archs[@]}"; do
  case $arch in
    arm64) machine=AArch64 ;;
    armhf) machine=ARM ;;
    *) echo "usage: $0 [arm64] [armhf]" >&2; exit 64 ;;
  esac
  dir=build-arm/$arch
  cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/linux-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGTALLY_WERROR=ON -DBUILD_TESTING=ON >/dev/null
  cmake --build "$dir" -j"$jobs"
  for program in logtally logtally286; do
    header=$(readelf -h "$dir/$program")
    grep -q "Machine:.*$machine\$" <<<"$header" || { echo "$dir/$program is not for $arch" >&2; exit 1; }
    echo "$dir/$program: $(file -b "$dir/$program" | sed -E "s/, BuildID[^,]*//; s/, with debug_info.*//")"
  done
done
