#!/usr/bin/env bash
# CI, ARM: builds arm64 and armhf (scripts/build-arm.sh), runs each build's
# suite under qemu-user, and makes the sample BBS's bulletin with each ARM
# program under qemu, the optional report files too, which must equal the
# x86-64 program's byte for byte, as must the console lines, the exit codes
# and messages of the stops, and the sample tree that the ARM build of
# make_sample_bbs writes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-arm.sh
jobs=${LOGTALLY_JOBS:-$(nproc)}
for arch in arm64 armhf; do
  echo "=== ARM suite ($arch) under qemu-user"
  (cd "build-arm/$arch" && ctest -j"$jobs" --output-on-failure)
done

echo "=== sample bulletin: the ARM programs under qemu against the x86-64 build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGTALLY_WERROR=ON >/dev/null
cmake --build build -j"$jobs" --target logtally logtally286 make_sample_bbs >/dev/null
sample="$PWD/build-arm/sample"
rm -rf "$sample"
build/make_sample_bbs "$sample/tree" >/dev/null
failed=0
declare -A qemu=([arm64]=qemu-aarch64 [armhf]=qemu-arm)
run_in() {  # tree, program (with its emulator), arguments...
  local tree=$1
  shift
  LOGTALLY_DRIVE_C="$tree" LOGTALLY='C:\RA' DB='C:\DB' "$@"
}
compare() {  # name, x86-64 program, ARM program, its emulator, the programs' arguments...
  local name=$1 reference=$2 program=$3 emulator=$4 code=0 report
  shift 4
  rm -rf "$sample/$name-x86-64" "$sample/$name"
  cp -r "$sample/tree" "$sample/$name-x86-64"
  cp -r "$sample/tree" "$sample/$name"
  run_in "$sample/$name-x86-64" "$reference" "$@" >"$sample/$name.x86-64.out"
  run_in "$sample/$name" "$emulator" "$program" "$@" >"$sample/$name.out" || code=$?
  [ "$code" = 0 ] || { echo "$name: exit code $code" >&2; failed=1; }
  cmp "$sample/$name.x86-64.out" "$sample/$name.out" || { echo "$name: console lines differ" >&2; failed=1; }
  [ -s "$sample/$name-x86-64/RA/TXT/LOGTALLY.ASC" ] && [ -s "$sample/$name-x86-64/RA/TXT/LOGTALLY.ANS" ] ||
    { echo "$name: the x86-64 program wrote no bulletin" >&2; failed=1; }
  for report in "$sample/$name-x86-64/RA/TXT/LOGTALLY."*; do
    report=${report##*/}
    if cmp "$sample/$name-x86-64/RA/TXT/$report" "$sample/$name/RA/TXT/$report"; then
      echo "$name: $report identical"
    else
      echo "$name: $report differs from the x86-64 one" >&2
      failed=1
    fi
  done
}
# Stops: the same exit code and message (its tree's name aside) as on
# x86-64, and no report.
stop() {  # name, ARM architecture, expected exit code, the damage: a command run in the tree
  local name=$1 arch=$2 expected=$3 damage=$4 host code
  for host in x86-64 "$arch"; do
    rm -rf "$sample/$name-$host"
    cp -r "$sample/tree" "$sample/$name-$host"
    (cd "$sample/$name-$host" && eval "$damage")
  done
  code=0
  run_in "$sample/$name-x86-64" build/logtally 2>&1 >/dev/null | sed "s|$sample/$name-x86-64|TREE|g" \
    >"$sample/$name.x86-64.err" || code=${PIPESTATUS[0]}
  [ "$code" = "$expected" ] || { echo "$name: x86-64 exit code $code, not $expected" >&2; failed=1; }
  code=0
  run_in "$sample/$name-$arch" "${qemu[$arch]}" "build-arm/$arch/logtally" 2>&1 >/dev/null |
    sed "s|$sample/$name-$arch|TREE|g" >"$sample/$name.$arch.err" || code=${PIPESTATUS[0]}
  if [ "$code" = "$expected" ] && cmp -s "$sample/$name.x86-64.err" "$sample/$name.$arch.err" &&
     ! ls "$sample/$name-$arch/RA/TXT/LOGTALLY."* >/dev/null 2>&1; then
    echo "$name ($arch): exit code $code and its message as on x86-64, no report"
  else
    echo "$name ($arch): exit code $code (not $expected), another message, or a report written" >&2
    failed=1
  fi
}
for arch in arm64 armhf; do
  "${qemu[$arch]}" "build-arm/$arch/make_sample_bbs" "$sample/made-on-$arch" >/dev/null
  if diff -r "$sample/tree" "$sample/made-on-$arch" >/dev/null; then
    echo "$arch: make_sample_bbs writes the same tree"
  else
    echo "$arch: make_sample_bbs writes another tree than on x86-64" >&2
    failed=1
  fi
  compare "$arch" build/logtally "build-arm/$arch/logtally" "${qemu[$arch]}"
  compare "$arch-286" build/logtally286 "build-arm/$arch/logtally286" "${qemu[$arch]}"
  compare "$arch-also" build/logtally "build-arm/$arch/logtally" "${qemu[$arch]}" --also utf8,html,json
  stop config-a-directory "$arch" 244 'rm RA/CONFIG.RA && mkdir RA/CONFIG.RA'
  stop lastcall-short-record "$arch" 100 'truncate -s -1 RA/LASTCALL.BBS'
  stop no-nodeidx "$arch" 246 'rm RA/NODELIST/NODEIDX.RA'
done

# The Debian packages, cross-built as Debian does (debian/, from a copy of
# the tree as a fresh clone has it): each for its architecture, with the
# Depends of its shared libraries, lintian clean, its programs in /usr/bin
# for its processor, and the unpacked program's bulletin the x86-64 one.
if [ -d debian ]; then
  work=$(mktemp -d /tmp/logtally-arm-packages.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  declare -A machine=([arm64]=AArch64 [armhf]=ARM)
  for arch in arm64 armhf; do
    echo "=== dpkg-buildpackage -a $arch -Pcross,nocheck -us -uc -b"
    mkdir -p "$work/$arch/src"
    git ls-files -z --cached --others --exclude-standard |
      tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -x -C "$work/$arch/src"
    if ! (cd "$work/$arch/src" && dpkg-buildpackage -a "$arch" -Pcross,nocheck -us -uc -b >"$work/$arch.log" 2>&1); then
      tail -50 "$work/$arch.log"
      echo "$arch: dpkg-buildpackage failed" >&2
      failed=1
      continue
    fi
    deb=$(ls "$work/$arch"/logtally_*_"$arch".deb)
    echo "$(basename "$deb"): Architecture $(dpkg-deb -f "$deb" Architecture); Depends $(dpkg-deb -f "$deb" Depends)"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "$arch: the package is not for $arch" >&2; failed=1; }
    for library in libc6 libtinfo6; do
      grep -q "$library" <<<"$(dpkg-deb -f "$deb" Depends)" ||
        { echo "$arch: Depends has no $library" >&2; failed=1; }
    done
    if lintian --fail-on error,warning "$deb" >"$work/$arch.lintian" 2>&1; then
      echo "$arch: lintian, no error and no warning"
    else
      grep -v 'running with root privileges' "$work/$arch.lintian" >&2
      echo "$arch: lintian reports an error or a warning" >&2
      failed=1
    fi
    root=$work/$arch/root
    dpkg-deb -x "$deb" "$root"
    for program in logtally logtally286; do
      grep -q "Machine:.*${machine[$arch]}\$" <<<"$(readelf -h "$root/usr/bin/$program")" ||
        { echo "$arch: /usr/bin/$program is not for $arch" >&2; failed=1; }
    done
    compare "$arch-package" build/logtally "$root/usr/bin/logtally" "${qemu[$arch]}"
  done
fi
exit "$failed"
