#!/usr/bin/env bash
# CI, Windows: builds both architectures (scripts/build-windows.sh), runs the
# Windows suite under wine, and makes the sample BBS's bulletin with
# logtally.exe under wine, which must equal the Linux program's byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

# Wine's prefix lives in the build tree; its first start (wineboot) is the
# slow part, done once here.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "=== wine: first start"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

# Wine runs 32-bit programs only with Debian's wine32 (i386 multiarch); a
# wine without it starts nothing and still ends with 0.
runs_here() {
  wine "$1" --gtest_list_tests 2>/dev/null | grep -q '^WindowsFilesTest\.'
}
x86_runs=""
for arch in x64 x86; do
  if runs_here "build-windows/$arch/logtally_tests.exe"; then
    [ "$arch" = x86 ] && x86_runs=1
    echo "=== Windows suite ($arch) under wine"
    (cd "build-windows/$arch" && ctest --output-on-failure)
  elif [ "$arch" = x64 ]; then
    echo "wine cannot run the x86-64 tests" >&2
    exit 1
  else
    echo "=== Windows suite ($arch): built only, this wine cannot run 32-bit programs (no wine32)"
  fi
done

echo "=== sample bulletin: logtally.exe under wine against the Linux build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGTALLY_WERROR=ON >/dev/null
cmake --build build -j"${LOGTALLY_JOBS:-8}" --target logtally logtally286 make_sample_bbs >/dev/null
sample="$PWD/build-windows/sample"
rm -rf "$sample"
build/make_sample_bbs "$sample/linux" >/dev/null
failed=0
compare() {  # name, Linux program, Windows program, how the Windows one runs
  local name=$1 linux=$2 windows=$3 how=$4
  rm -rf "$sample/linux/RA/TXT/LOGTALLY."* "$sample/$name"
  cp -r "$sample/linux" "$sample/$name"
  LOGTALLY_DRIVE_C="$sample/linux" LOGTALLY='C:\RA' DB='C:\DB' "$linux" >"$sample/$name.linux.out"
  local drive code=0
  drive=$(winepath -w "$sample/$name")
  if [ "$how" = console ]; then
    # On a terminal wine gives the program a console: the window phase runs
    # on a screen buffer of its own.
    LOGTALLY_DRIVE_C="$drive" LOGTALLY='C:\RA' DB='C:\DB' \
      script -qec "wine $windows" /dev/null >/dev/null 2>&1 || code=$?
  else
    LOGTALLY_DRIVE_C="$drive" LOGTALLY='C:\RA' DB='C:\DB' wine "$windows" \
      >"$sample/$name.windows.out" || code=$?
    cmp "$sample/$name.linux.out" "$sample/$name.windows.out" || { echo "$name: console lines differ" >&2; failed=1; }
  fi
  [ "$code" = 0 ] || { echo "$name: exit code $code" >&2; failed=1; }
  for report in LOGTALLY.ASC LOGTALLY.ANS; do
    if [ -s "$sample/linux/RA/TXT/$report" ] && cmp "$sample/linux/RA/TXT/$report" "$sample/$name/RA/TXT/$report"; then
      echo "$name: $report identical"
    else
      echo "$name: $report differs from the Linux one" >&2
      failed=1
    fi
  done
}
compare x64-plain build/logtally build-windows/x64/logtally.exe plain
compare x64-286-plain build/logtally286 build-windows/x64/logtally286.exe plain
compare x64-console build/logtally build-windows/x64/logtally.exe console
if [ -n "$x86_runs" ]; then
  compare x86-plain build/logtally build-windows/x86/logtally.exe plain
fi

# Stops: the same exit code on both hosts, and no report written.
stop() {  # name, exit code, the damage: a command run in the tree
  local name=$1 expected=$2 damage=$3 host code
  for host in linux windows; do
    rm -rf "$sample/$name-$host"
    cp -r "$sample/linux" "$sample/$name-$host"
    rm -f "$sample/$name-$host/RA/TXT/LOGTALLY."*
    (cd "$sample/$name-$host" && eval "$damage")
  done
  code=0
  LOGTALLY_DRIVE_C="$sample/$name-linux" LOGTALLY='C:\RA' DB='C:\DB' build/logtally >/dev/null 2>&1 || code=$?
  [ "$code" = "$expected" ] || { echo "$name: Linux exit code $code, not $expected" >&2; failed=1; }
  code=0
  LOGTALLY_DRIVE_C="$(winepath -w "$sample/$name-windows")" LOGTALLY='C:\RA' DB='C:\DB' \
    wine build-windows/x64/logtally.exe >/dev/null 2>"$sample/$name.windows.err" || code=$?
  if [ "$code" = "$expected" ] && ! ls "$sample/$name-windows/RA/TXT/LOGTALLY."* >/dev/null 2>&1; then
    echo "$name: exit code $code on both, no report"
  else
    echo "$name: Windows exit code $code, not $expected, or a report written" >&2
    failed=1
  fi
}
stop config-a-directory 244 'rm RA/CONFIG.RA && mkdir RA/CONFIG.RA'
stop lastcall-short-record 100 'truncate -s -1 RA/LASTCALL.BBS'
stop no-nodeidx 246 'rm RA/NODELIST/NODEIDX.RA'
stop no-report-directory 3 'rm -r RA/TXT'
exit "$failed"
