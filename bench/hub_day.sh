#!/usr/bin/env bash
# The hub-day benchmark: a Release build, three generated trees, and the run
# measured against the synced I/O floor with a warm page cache.
#
#   bench/hub_day.sh [WORK_DIR] [PAIRS]
#
# WORK_DIR (default: a new directory under /tmp) receives the build, the
# trees and the binkd logs of bench/binkd_logs.sh (about 800 MB); PAIRS
# (default 15) alternating pairs of each comparison (three times as many,
# at least 45, for the fourfold index). The nodelist is the real FidoNet
# nodelist of 27 December 1996 from $LOGTALLY_REALDATA_DIR or
# ../shared/realdata (beside the project or beside its folder of
# worktrees), or a made-up one of the same size when that is not there.
#
# The synced I/O floor is the least a careful program can do with the run's
# bytes: `cat` of every input to /dev/null, then each report's bytes
# written as a safe writer writes them, to a temporary beside the name,
# synced (fdatasync) and renamed over the old file. The writes are
# tools/time_pairs' own --safe-write steps, done in its process from the
# reports' bytes in memory: a `cat` or `dd` of each report would add two
# process starts and a copy from the page cache that a writer holding its
# bytes does not pay. The floor keeps the one `cat`: a process start, as
# the run has one.
# Run and floor are timed in turns (run, floor, run, floor, ...) by
# tools/time_pairs, and each ratio is the median of the ratios of the
# pairs, so that a change in the machine's load falls on both sides alike.
# The unsynced floor of before (`cat` of the reports into the report
# directory, nothing synced) is printed for comparison. The figures and
# the targets:
#   run / synced I/O floor, wall clock   <= 1.2 (CPU printed beside it)
#   run with fourfold index / run, cpu    <  1.05 (the index costs processor
#                                        time only; a 5% step is below the
#                                        wall clock's noise on a busy machine)
#   session stage, doubled sessions / it <= 2
#   peak RSS                             <= 16 MiB + 100 B per index entry
#   run with a 500 MB binkd log / run with that day's log alone, wall <= 1.1
#   run with --also utf8, html or json / the run, wall clock         <= 1.1
# and beside each extra file's figure the least its bytes can cost: the run
# with a safe write of that file's bytes (a copy, kept outside the tree)
# done at the same time from its start (time_pairs' --beside), against
# the run alone.
set -euo pipefail

pairs=${2:-15}
index_pairs=$(( 3 * pairs > 45 ? 3 * pairs : 45 ))
# shellcheck source=bench/release_build.sh
. "$(dirname "$0")/release_build.sh"
# shellcheck source=bench/binkd_logs.sh
. "$(dirname "$0")/binkd_logs.sh"
WORK_DIR=${1:-} release_build /tmp/logtally-bench.XXXXXX logtally make_hub_day time_mail_stage time_pairs \
  time_binkd_log

nodelist_option=()
for realdata in ${LOGTALLY_REALDATA_DIR:+"$LOGTALLY_REALDATA_DIR"} "$src/../shared/realdata" "$src/../../shared/realdata"; do
  real=$realdata/nodelists/fidonet-1996-day362/nodelist.362
  if [ -f "$real" ]; then
    nodelist_option=(--nodelist "$real")
    break
  fi
done
nodelist_kind=${nodelist_option[1]:-made up}

make_tree() {  # name, generator options...
  local name=$1
  shift
  [ -d "$work/$name" ] || "$build/make_hub_day" "$work/$name" "${nodelist_option[@]}" "$@" >/dev/null
}
make_tree base
make_tree index4 --index-factor 4
make_tree sessions2 --today 100000
binkd_logs "$build/time_binkd_log"

inputs() {  # every input file of a tree, one a line
  local t=$work/$1
  printf '%s\n' "$t/RA/CONFIG.RA" "$t/RA/LASTCALL.BBS" "$t"/RA/NODELIST/* "$t/DB/DBRIDGE.DL1" "$t/DB/DBRIDGE.DL2"
}

with_tree() {  # tree, command...: the command with logtally's variables set for the tree
  local tree=$1
  shift
  LOGTALLY_DRIVE_C=$work/$tree LOGTALLY='C:\RA' DB='C:\DB' "$@"
}

# Warm the page cache and make the reports; the floor writes copies of the
# base tree's reports, kept outside the tree.
for t in base index4 sessions2; do
  mapfile -t files < <(inputs $t)
  cat "${files[@]}" >/dev/null
  with_tree $t "$build/logtally" >/dev/null
done
mkdir -p "$work/reports"
cp "$work/base/RA/TXT/LOGTALLY.ASC" "$work/base/RA/TXT/LOGTALLY.ANS" "$work/reports/"
txt=$work/base/RA/TXT

# Each comparison: time_pairs' line of medians,
#   a_wall b_wall a_cpu b_cpu wall_ratio cpu_ratio a_peak_kib
# (an assignment first, so that a failed run stops the script).
pair() {  # pairs, A... --vs B...: the line, in the base tree's variables
  with_tree base "$build/time_pairs" "$@"
}
mapfile -t base_inputs < <(inputs base)
synced_floor=(cat "${base_inputs[@]}" --and --safe-write "$work/reports/LOGTALLY.ASC" "$txt/FLOOR.ASC"
              --and --safe-write "$work/reports/LOGTALLY.ANS" "$txt/FLOOR.ANS")
out=$(pair "$pairs" "$build/logtally" --vs "${synced_floor[@]}")
read -r run_wall floor_wall run_cpu floor_cpu ratio_wall ratio_cpu peak_kib <<<"$out"
unsynced_floor=(cat "${base_inputs[@]}" --and ">$txt/FLOOR.ASC" cat "$work/reports/LOGTALLY.ASC"
                --and ">$txt/FLOOR.ANS" cat "$work/reports/LOGTALLY.ANS")
out=$(pair "$pairs" "$build/logtally" --vs "${unsynced_floor[@]}")
read -r _ unsynced_wall _ unsynced_cpu unsynced_ratio_wall _ _ <<<"$out"
rm -f "$txt/FLOOR.ASC" "$txt/FLOOR.ANS"
# The trees by --drive, so that each side is the run's process alone; the
# same tree on both sides shows how far the pairs' CPU ratio wanders on
# this machine, the step the fourfold index's verdict has to see.
out=$(pair "$index_pairs" "$build/logtally" --drive "C=$work/index4" --vs "$build/logtally" --drive "C=$work/base")
read -r index4_wall _ index4_cpu _ index4_ratio_wall index4_ratio_cpu _ <<<"$out"
out=$(pair "$index_pairs" "$build/logtally" --drive "C=$work/base" --vs "$build/logtally" --drive "C=$work/base")
read -r _ _ _ _ same_ratio_wall same_ratio_cpu _ <<<"$out"
# binkd's log of years against that day's part of it alone, beside D'Bridge's.
out=$(pair "$pairs" "$build/logtally" --binkd-log "$years" --vs "$build/logtally" --binkd-log "$day")
read -r years_wall day_wall years_cpu day_cpu binkd_ratio_wall binkd_ratio_cpu _ <<<"$out"
# Each extra report file against the plain run, and the plain run with
# that file's bytes written safely beside it.
declare -A also_wall also_ratio_wall also_ratio_cpu beside_ratio_wall
declare -A also_extension=([utf8]=UTF [html]=HTM [json]=JSN)
with_tree base "$build/logtally" --also utf8,html,json >/dev/null
for extension in UTF HTM JSN; do cp "$txt/LOGTALLY.$extension" "$work/reports/"; done
for also in utf8 html json; do
  out=$(pair "$pairs" "$build/logtally" --also "$also" --vs "$build/logtally")
  read -r "also_wall[$also]" _ _ _ "also_ratio_wall[$also]" "also_ratio_cpu[$also]" _ <<<"$out"
  extension=${also_extension[$also]}
  out=$(pair "$pairs" "$build/logtally" --beside --safe-write "$work/reports/LOGTALLY.$extension" \
    "$txt/FLOOR.$extension" --vs "$build/logtally")
  read -r _ _ _ _ "beside_ratio_wall[$also]" _ _ <<<"$out"
  rm -f "$txt/FLOOR.$extension"
done
also_bytes=$(stat -c %s "$txt/LOGTALLY.UTF" "$txt/LOGTALLY.HTM" "$txt/LOGTALLY.JSN" | paste -sd' ')
rm -f "$txt/LOGTALLY.UTF" "$txt/LOGTALLY.HTM" "$txt/LOGTALLY.JSN"

# The session stage in process, in pairs as the runs are: each call the
# least CPU time of 5 stages, the two trees in turns, and the medians of
# the calls and of the pairs' ratios (one tree's calls after the other's
# had the ratio follow the machine's load: 0.96 to 2.77).
stage() {  # tree: least session-stage CPU seconds of 5
  local line
  line=$(with_tree "$1" "$build/time_mail_stage" 5)
  echo "${line%% *}"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
stage_lines=()
for (( i = 0; i < pairs; ++i )); do
  a=$(stage base)
  b=$(stage sessions2)
  stage_lines+=("$a $b")
done
stage_base=$(printf '%s\n' "${stage_lines[@]}" | awk '{ print $1 }' | median)
stage_sessions2=$(printf '%s\n' "${stage_lines[@]}" | awk '{ print $2 }' | median)
sessions_ratio=$(printf '%s\n' "${stage_lines[@]}" | awk '{ print $2 / $1 }' | median)

entries=$(( $(stat -c %s "$work/base/RA/NODELIST/NODEIDX.RA") / 10 ))
budget_index=$(( 16 * 1024 * 1024 + 100 * entries ))

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
printf 'work directory            %s\n' "$work"
printf 'load average              %s\n' "$(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf 'nodelist                  %s, %d index entries\n' "$nodelist_kind" "$entries"
printf 'input bytes               %s\n' "$(du -cb "${base_inputs[@]}" | tail -1 | cut -f1)"
printf 'report bytes              %s\n' "$(( $(stat -c %s "$work/reports/LOGTALLY.ASC") + $(stat -c %s "$work/reports/LOGTALLY.ANS") ))"
printf 'extra report bytes        %s (UTF, HTM, JSN)\n' "$also_bytes"
printf 'binkd logs                %s bytes, that day alone %s bytes\n' "$(stat -c %s "$years")" "$(stat -c %s "$day")"
printf 'pairs                     %d of each comparison (%d for the index), medians\n' "$pairs" "$index_pairs"
printf 'run                       wall %.4f s, cpu %.4f s\n' "$run_wall" "$run_cpu"
printf 'synced I/O floor          wall %.4f s, cpu %.4f s\n' "$floor_wall" "$floor_cpu"
printf 'unsynced I/O floor        wall %.4f s, cpu %.4f s\n' "$unsynced_wall" "$unsynced_cpu"
printf 'run, fourfold index       wall %.4f s, cpu %.4f s\n' "$index4_wall" "$index4_cpu"
printf 'run, 500 MB binkd log     wall %.4f s, cpu %.4f s\n' "$years_wall" "$years_cpu"
printf 'run, the day'"'"'s binkd log  wall %.4f s, cpu %.4f s\n' "$day_wall" "$day_cpu"
for also in utf8 html json; do
  printf 'run, --also %-4s          wall %.4f s\n' "$also" "${also_wall[$also]}"
done
printf 'session stage (in process, cpu least of 5)      %.4f s\n' "$stage_base"
printf 'session stage, doubled sessions                 %.4f s\n' "$stage_sessions2"
printf 'peak RSS                                        %d KiB\n' "$peak_kib"
echo
printf 'run / synced I/O floor, wall clock       %.2f  (target <= 1.2: %s), cpu %.2f\n' "$ratio_wall" \
  "$(verdict "$ratio_wall" 'v <= 1.2')" "$ratio_cpu"
printf 'run / unsynced I/O floor, wall clock     %.2f\n' "$unsynced_ratio_wall"
printf 'fourfold index / run, cpu                %.3f (target < 1.05: %s)\n' "$index4_ratio_cpu" \
  "$(verdict "$index4_ratio_cpu" 'v < 1.05')"
printf 'fourfold index / run, wall clock         %.3f\n' "$index4_ratio_wall"
printf 'run / the same run, cpu and wall clock   %.3f and %.3f (the pairs'"'"' noise)\n' "$same_ratio_cpu" \
  "$same_ratio_wall"
printf 'doubled sessions: session stage ratio    %.2f  (target <= 2: %s)\n' "$sessions_ratio" \
  "$(verdict "$sessions_ratio" 'v <= 2')"
memory_ratio=$(calc "$peak_kib * 1024 / $budget_index")
printf 'peak RSS / (16 MiB + 100 B x %d index entries)  %.2f  (target <= 1: %s)\n' "$entries" \
  "$memory_ratio" "$(verdict "$memory_ratio" 'v <= 1')"
printf '500 MB binkd log / day'"'"'s log, wall clock  %.2f  (target <= 1.1: %s), cpu %.2f\n' "$binkd_ratio_wall" \
  "$(verdict "$binkd_ratio_wall" 'v <= 1.1')" "$binkd_ratio_cpu"
for also in utf8 html json; do
  printf -- '--also %-4s / run, wall clock           %.2f  (target <= 1.1: %s), cpu %.2f\n' "$also" \
    "${also_ratio_wall[$also]}" "$(verdict "${also_ratio_wall[$also]}" 'v <= 1.1')" "${also_ratio_cpu[$also]}"
  printf '  its bytes written beside the run / run %.2f  (the least the file can cost)\n' \
    "${beside_ratio_wall[$also]}"
done
