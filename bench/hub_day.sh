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
repeat=${2:-9}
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

# Median wall time in seconds of REPEAT runs of a command.
median_time() {
  local times=() i start end
  for ((i = 0; i < repeat; i++)); do
    start=$EPOCHREALTIME
    "$@"
    end=$EPOCHREALTIME
    times+=("$(calc "$end - $start")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((repeat + 1) / 2))p"
}

# Warm the page cache.
for t in base index2 sessions2; do
  # shellcheck disable=SC2046
  cat $(inputs $t) >/dev/null
  run_logtally $t
done

floor=$(median_time floor_once)
run=$(median_time run_logtally base)
run_index2=$(median_time run_logtally index2)
run_sessions2=$(median_time run_logtally sessions2)
stage() {  # tree: median session-stage seconds, measured in process
  LOGTALLY_DRIVE_C=$work/$1 LOGTALLY='C:\RA' DB='C:\DB' "$build/time_mail_stage" "$repeat" | awk '{print $2}'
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
printf 'I/O floor                 %.4f s\n' "$floor"
printf 'run                       %.4f s\n' "$run"
printf 'run, doubled index        %.4f s\n' "$run_index2"
printf 'run, doubled sessions     %.4f s\n' "$run_sessions2"
printf 'session stage             %.4f s\n' "$stage_base"
printf 'session stage, doubled    %.4f s\n' "$stage_sessions2"
printf 'peak RSS                  %d KiB\n' "$peak_kb"
echo
printf 'run / I/O floor                          %.2f  (target <= 1.5)\n' "$(calc "$run / $floor")"
printf 'doubled index / run                      %.3f (target < 1.05)\n' "$(calc "$run_index2 / $run")"
printf 'doubled sessions: session stage ratio    %.2f  (target <= 2)\n' "$(calc "$stage_sessions2 / $stage_base")"
printf 'peak RSS / (16 MiB + 100 B x %d index entries)            %.2f  (target <= 1)\n' "$entries" \
  "$(calc "$peak_kb * 1024 / $budget_index")"
printf 'peak RSS / (16 MiB + 100 B x %d entries, sessions, callers) %.2f\n' "$((entries + sessions + callers))" \
  "$(calc "$peak_kb * 1024 / $budget_all")"
