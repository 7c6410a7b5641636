#!/usr/bin/env bash
# Builds the Windows programs (logtally.exe, logtally286.exe) with mingw-w64
# into build-windows/x64/ and build-windows/x86/, packs each as a zip (a
# folder LOGTALLY\ with the programs, the Windows manual and EVENT.BAT), and
# checks that the programs import only the DLLs docs/windows.md names: Windows'
# own KERNEL32.dll, USER32.dll and msvcrt.dll.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps.sh windows
jobs=${LOGTALLY_JOBS:-8}
for arch in x64 x86; do
  case $arch in
    x64) toolchain=cmake/mingw-x86_64.cmake objdump=x86_64-w64-mingw32-objdump ;;
    x86) toolchain=cmake/mingw-i686.cmake objdump=i686-w64-mingw32-objdump ;;
  esac
  dir=build-windows/$arch
  cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOGTALLY_WERROR=ON >/dev/null
  cmake --build "$dir" -j"$jobs"
  for exe in logtally.exe logtally286.exe; do
    imports=$("$objdump" -p "$dir/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    if grep -viqxE 'KERNEL32\.dll|USER32\.dll|msvcrt\.dll' <<<"$imports"; then
      echo "$dir/$exe imports a DLL docs/windows.md does not name:" $imports >&2
      exit 1
    fi
    echo "$dir/$exe imports:" $imports
  done
  rm -f "$dir"/logtally-*.zip
  (cd "$dir" && cpack -G ZIP >/dev/null && ls -1 "$PWD"/logtally-*.zip)
done
