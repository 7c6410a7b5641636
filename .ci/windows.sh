#!/usr/bin/env bash
# CI, Windows: builds both architectures (scripts/build-windows.sh), runs the
# Windows suite under wine, makes the sample BBS's bulletin with logtally.exe
# under wine, which must equal the Linux program's byte for byte, and checks
# the zip: its folder, its manual, its EVENT.BAT run by cmd, and a BBS in a
# folder whose name is not ASCII.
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
# The zip as a sysop gets it: one folder LOGTALLY\ with the programs, the
# Windows manual (DOS text, no Linux guide in it), EVENT.BAT and the licence.
zip=build-windows/x64/logtally-3.50-win64.zip
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
if [ "$listing" = "LOGTALLY/ LOGTALLY/EVENT.BAT LOGTALLY/LICENSE.TXT LOGTALLY/LOGTALLY.TXT LOGTALLY/logtally.exe LOGTALLY/logtally286.exe " ]; then
  echo "zip: $listing"
else
  echo "zip holds: $listing" >&2
  failed=1
fi
manual=$(unzip -p "$zip" LOGTALLY/LOGTALLY.TXT)
if grep -qvE $'\r$|^$' <<<"$manual" || grep -qiE 'cron|systemd|flock|terminfo|/srv/|dosemu|linux' <<<"$manual"; then
  echo "zip: LOGTALLY.TXT is not the Windows manual in DOS text" >&2
  failed=1
fi

# EVENT.BAT from the zip, run by cmd as the BBS's event or the Task
# Scheduler runs it, on a sample BBS in C:\RA and C:\DB of wine's own drive
# C:. Its log holds what the program writes on standard error too.
drive_c="$WINEPREFIX/drive_c"
rm -rf "$drive_c/RA" "$drive_c/DB"
build/make_sample_bbs "$drive_c" >/dev/null
unzip -q "$zip" -d "$drive_c/RA"
event() {  # name, expected exit code, a text the log must hold
  local code=0
  rm -f "$drive_c/RA/LOGTALLY.LOG"
  wine cmd /c 'C:\RA\LOGTALLY\EVENT.BAT' >/dev/null 2>&1 || code=$?
  if [ "$code" = "$2" ] && grep -aqF "$3" "$drive_c/RA/LOGTALLY.LOG"; then
    echo "EVENT.BAT, $1: exit code $code, the log holds \"$3\""
  else
    echo "EVENT.BAT, $1: exit code $code, not $2, or no \"$3\" in its log:" >&2
    cat "$drive_c/RA/LOGTALLY.LOG" >&2
    failed=1
  fi
}
event "a night as usual" 0 "=== the bulletin is written"
for report in LOGTALLY.ASC LOGTALLY.ANS; do
  cmp "$sample/linux/RA/TXT/$report" "$drive_c/RA/TXT/$report" ||
    { echo "EVENT.BAT: $report differs from the Linux one" >&2; failed=1; }
done
# A caller's node shows yesterday's bulletin for 10 seconds: the run waits
# for it, says so in the log, and replaces it.
hold() {  # Windows path, access, share, seconds: returns once it is held
  wine build-windows/x64/hold_file.exe "$@" >"$sample/hold.out" 2>&1 &
  holder=$!
  for _ in $(seq 100); do grep -q held "$sample/hold.out" && break; sleep 0.1; done
}
printf 'yesterday' >"$drive_c/RA/TXT/LOGTALLY.ASC"
hold 'C:\RA\TXT\LOGTALLY.ASC' r r 10
event "LOGTALLY.ASC read by a caller" 0 "LOGTALLY.ASC is open in another program (a caller reading the bulletin, a viewer): waiting up to 2 minutes for it"
wait "$holder" || true
cmp "$sample/linux/RA/TXT/LOGTALLY.ASC" "$drive_c/RA/TXT/LOGTALLY.ASC" ||
  { echo "EVENT.BAT: the held LOGTALLY.ASC was not replaced by today's" >&2; failed=1; }
if ls "$drive_c/RA/TXT" | grep -q '~'; then echo "EVENT.BAT: left in C:\RA\TXT:" $(ls "$drive_c/RA/TXT") >&2; failed=1; fi
# The mailer holds DBRIDGE.DL1 open for writing past the run's three
# attempts: the batch tries again 30 seconds later, and the bulletin is made.
hold 'C:\DB\DBRIDGE.DL1' rw rw 8
event "DBRIDGE.DL1 held by the mailer" 0 "=== an input file was held by another program: trying again"
wait "$holder" || true
mv "$drive_c/RA/NODELIST/NODEIDX.RA" "$drive_c/RA/NODELIST/NODEIDX.OLD"
event "no NODEIDX.RA" 246 "logtally: C:\RA\NODELIST\NODEIDX.RA does not exist"
rm -rf "$drive_c/RA" "$drive_c/DB"

# A BBS in a folder whose name is not ASCII: standard error and --check in
# UTF-8, the name as the folder has it. Wine takes the variables in the
# locale's character set.
folder=$(printf 'M\xc3\xbcller')
rm -rf "$drive_c/BBS"
build/make_sample_bbs "$drive_c/BBS/$folder" >/dev/null
rm "$drive_c/BBS/$folder/RA/NODELIST/NODEIDX.RA"
umlaut_run() {
  LC_ALL=C.UTF-8 LOGTALLY_DRIVE_C="C:\BBS\\$folder" LOGTALLY='C:\RA' DB='C:\DB' wine build-windows/x64/logtally.exe "$@"
}
code=0
umlaut_run >/dev/null 2>"$sample/umlaut.err" || code=$?
umlaut_run --check >"$sample/umlaut.check" 2>&1 || true
if [ "$code" = 246 ] && iconv -f UTF-8 -t UTF-8 "$sample/umlaut.err" "$sample/umlaut.check" >/dev/null &&
   grep -qF "C:\BBS\\$folder\RA\NODELIST\NODEIDX.RA does not exist" "$sample/umlaut.err" &&
   grep -qF "Drive C: is C:\BBS\\$folder (from LOGTALLY_DRIVE_C)" "$sample/umlaut.check"; then
  echo "$folder: exit code 246, standard error and --check in UTF-8"
else
  echo "$folder: exit code $code, or the lines are not UTF-8 naming the folder:" >&2
  cat "$sample/umlaut.err" "$sample/umlaut.check" >&2
  failed=1
fi
rm -rf "$drive_c/BBS"
exit "$failed"
