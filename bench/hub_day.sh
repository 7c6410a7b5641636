#!/usr/bin/env bash
# The hub-day benchmark: a Release build, four generated trees, and the run
# measured against the I/O floor with a warm page cache.
#
#   bench/hub_day.sh [WORK_DIR] [REPEAT]
#
# WORK_DIR (default: a new directory under /tmp) receives the build and the
# trees (about 300 MB); REPEAT (default 9) runs of each measurement, the
# median taken. Prints the times and the ratios against their targets:
#   run / I/O floor                      <= 1.5
#   run with doubled index / run         <  1.05
#   session stage, doubled sessions / it <= 2
#   peak RSS                             <= 16 MiB + 100 B per listed entry
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d /tmp/logtally-bench.XXXXXX)}
repeat=${2:-21}
build=$work/build
mkdir -p "$work"

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$work/build.log" 2>&1
cmake --build "$build" -j"$(nproc)" --target logtally make_hub_day time_mail_stage >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }

make_tree() {  # name, generator options...
  local name=$1
  shift
  [ -d "$work/$name" ] || "$build/make_hub_day" "$work/$name" "$@" >/dev/null
}
make_tree base
make_tree index2 --index-factor 2
make_tree sessions2 --today 100000

inputs() {  # every input file of a tree
  local t=$work/$1
  echo "$t/RA/CONFIG.RA" "$t/RA/LASTCALL.BBS" "$t"/RA/NODELIST/* "$t/DB/DBRIDGE.DL1" "$t/DB/DBRIDGE.DL2"
}

run_logtally() {  # tree
  LOGTALLY_DRIVE_C=$work/$1 LOGTALLY='C:\RA' DB='C:\DB' "$build/logtally" >/dev/null
}

# The bytes the run writes: the two reports of the base tree.
run_logtally base
report_bytes() {
  local f total=0
  for f in "$work/base/RA/TXT/LOGTALLY.ASC" "$work/base/RA/TXT/LOGTALLY.ANS"; do
    [ -f "$f" ] && total=$((total + $(stat -c %s "$f")))
  done
  echo "$total"
}
asc_bytes=0
ans_bytes=0
[ -f "$work/base/RA/TXT/LOGTALLY.ASC" ] && asc_bytes=$(stat -c %s "$work/base/RA/TXT/LOGTALLY.ASC")
[ -f "$work/base/RA/TXT/LOGTALLY.ANS" ] && ans_bytes=$(stat -c %s "$work/base/RA/TXT/LOGTALLY.ANS")

floor_once() {
  # shellcheck disable=SC2046
  cat $(inputs base) >/dev/null
  head -c "$asc_bytes" /dev/zero >"$work/base/RA/TXT/FLOOR.ASC"
  head -c "$ans_bytes" /dev/zero >"$work/base/RA/TXT/FLOOR.ANS"
}

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

median() { sort -g | sed -n "$(((repeat + 1) / 2))p"; }

# Time in seconds of one run of a command: "wall cpu", cpu being user and
# system time together. The machine may be busy with other work; the CPU
# time is the steadier measure, and the ratios use its least value.
measure() {
  local TIMEFORMAT='%3R %3U %3S' out
  out=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' <<<"$out"
}

# Warm the page cache.
for t in base index2 sessions2; do
  # shellcheck disable=SC2046
  cat $(inputs $t) >/dev/null
  run_logtally $t
done

# The measurements take turns, so that a change in the machine's load
# falls on all of them alike.
declare -A wall cpu
names=(floor run index2 sessions2)
for ((i = 0; i < repeat; i++)); do
  for name in "${names[@]}"; do
    case $name in
      floor) m=$(measure floor_once) ;;
      run) m=$(measure run_logtally base) ;;
      *) m=$(measure run_logtally "$name") ;;
    esac
    wall[$name]+="${m% *} "
    cpu[$name]+="${m#* } "
  done
done
med() { tr ' ' '\n' <<<"$1" | grep . | median; }
least() { tr ' ' '\n' <<<"$1" | grep . | sort -g | head -1; }
# The ratios use the least CPU time of each: other work on the machine can
# only add to a run's time.
floor=$(least "${cpu[floor]}")
run=$(least "${cpu[run]}")
run_index2=$(least "${cpu[index2]}")
run_sessions2=$(least "${cpu[sessions2]}")
stage() {  # tree: least session-stage CPU seconds, measured in process
  LOGTALLY_DRIVE_C=$work/$1 LOGTALLY='C:\RA' DB='C:\DB' "$build/time_mail_stage" "$repeat" | awk '{print $1}'
}
stage_base=$(stage base)
stage_sessions2=$(stage sessions2)

peak_kb=$( { LOGTALLY_DRIVE_C=$work/base LOGTALLY='C:\RA' DB='C:\DB' /usr/bin/time -f '%M' "$build/logtally" >/dev/null; } 2>&1 | tail -1)
entries=$(( $(stat -c %s "$work/base/RA/NODELIST/NODEIDX.RA") / 10 ))
sessions=$(( 2 * 50000 ))
callers=$(( $(stat -c %s "$work/base/RA/LASTCALL.BBS") / 118 ))
budget_index=$(( 16 * 1024 * 1024 + 100 * entries ))
budget_all=$(( 16 * 1024 * 1024 + 100 * (entries + sessions + callers) ))

printf 'work directory            %s\n' "$work"
printf 'input bytes               %s\n' "$(du -cb $(inputs base) | tail -1 | cut -f1)"
printf 'report bytes              %s\n' "$(report_bytes)"
for name in "${names[@]}"; do
  printf '%-10s cpu least %.3f s, median %.3f s; wall median %.3f s\n' "$name" "$(least "${cpu[$name]}")" \
    "$(med "${cpu[$name]}")" "$(med "${wall[$name]}")"
done
printf 'session stage (in process, cpu least)           %.4f s\n' "$stage_base"
printf 'session stage, doubled sessions                 %.4f s\n' "$stage_sessions2"
printf 'peak RSS                                        %d KiB\n' "$peak_kb"
echo
printf 'run / I/O floor                          %.2f  (target <= 1.5)\n' "$(calc "$run / $floor")"
printf 'run / I/O floor, wall-clock medians      %.2f\n' \
  "$(calc "$(med "${wall[run]}") / $(med "${wall[floor]}")")"
printf 'doubled index / run                      %.3f (target < 1.05)\n' "$(calc "$run_index2 / $run")"
printf 'doubled sessions: session stage ratio    %.2f  (target <= 2)\n' "$(calc "$stage_sessions2 / $stage_base")"
printf 'peak RSS / (16 MiB + 100 B x %d index entries)            %.2f  (target <= 1)\n' "$entries" \
  "$(calc "$peak_kb * 1024 / $budget_index")"
printf 'peak RSS / (16 MiB + 100 B x %d entries, sessions, callers) %.2f\n' "$((entries + sessions + callers))" \
  "$(calc "$peak_kb * 1024 / $budget_all")"
