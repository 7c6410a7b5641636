#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# With --windows: those of the Windows build instead (scripts/build-windows.sh):
# the mingw-w64 compilers, GoogleTest's source, groff for the packaged man
# page, and wine for the Windows tests.
set -euo pipefail
if [ "${1:-}" = --windows ]; then
  packages=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest groff-base wine wine64)
else
  packages=(cmake g++ make libgtest-dev libgmock-dev libncurses-dev tmux clang-14 libclang-rt-14-dev time)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
