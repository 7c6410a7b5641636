#!/usr/bin/env bash
# The hub-day benchmark: a Release build, three generated trees, and the run
# measured against the I/O floor with a warm page cache.
#
#   bench/hub_day.sh [WORK_DIR] [PAIRS]
#
# WORK_DIR (default: a new directory under /tmp) receives the build and the
# trees (about 250 MB); PAIRS (default 15) alternating pairs of each
# comparison. The nodelist is the real FidoNet nodelist of 27 December 1996
# from $LOGTALLY_REALDATA_DIR or ../shared/realdata (beside the project or
# beside its folder of worktrees), or a made-up one of the same size when
# that is not there.
#
# The I/O floor is the fastest plain way to move the run's bytes: `cat` of
# every input to /dev/null, then `cat` of the two reports' bytes into the
# report directory. Run and floor are timed in turns (run, floor, run,
# floor, ...) by tools/time_pairs, and each ratio is the median of the
# ratios of the pairs, so that a change in the machine's load falls on both
# sides alike. The run is also timed against the floor with its two copies
# synced to the disk (sync -d), as the run syncs each report before it
# takes the report's name. Prints the figures and the targets:
#   run / I/O floor, wall clock          <= 1.2
#   run with doubled index / run, cpu    <  1.05 (the index costs processor
#                                        time only; a 5% step is below the
#                                        wall clock's noise on a busy machine)
#   session stage, doubled sessions / it <= 2
#   peak RSS                             <= 16 MiB + 100 B per index entry
set -euo pipefail

pairs=${2:-15}
# shellcheck source=bench/release_build.sh
. "$(dirname "$0")/release_build.sh"
WORK_DIR=${1:-} release_build /tmp/logtally-bench.XXXXXX logtally make_hub_day time_mail_stage time_pairs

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
make_tree index2 --index-factor 2
make_tree sessions2 --today 100000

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
for t in base index2 sessions2; do
  mapfile -t files < <(inputs $t)
  cat "${files[@]}" >/dev/null
  with_tree $t "$build/logtally" >/dev/null
done
mkdir -p "$work/reports"
cp "$work/base/RA/TXT/LOGTALLY.ASC" "$work/base/RA/TXT/LOGTALLY.ANS" "$work/reports/"
txt=$work/base/RA/TXT

mapfile -t base_inputs < <(inputs base)
floor=(cat "${base_inputs[@]}" --and ">$txt/FLOOR.ASC" cat "$work/reports/LOGTALLY.ASC"
       --and ">$txt/FLOOR.ANS" cat "$work/reports/LOGTALLY.ANS")
# a_wall b_wall a_cpu b_cpu wall_ratio cpu_ratio a_peak_kib
read -r run_wall floor_wall run_cpu floor_cpu ratio_wall ratio_cpu peak_kib < <(
  with_tree base "$build/time_pairs" "$pairs" "$build/logtally" --vs "${floor[@]}")
# The same floor with the two copies synced to the disk (fdatasync, as the
# run syncs each report before it takes the report's name).
floor_synced=("${floor[@]}" --and sync -d "$txt/FLOOR.ASC" "$txt/FLOOR.ANS")
read -r _ synced_wall _ synced_cpu synced_ratio_wall _ _ < <(
  with_tree base "$build/time_pairs" "$pairs" "$build/logtally" --vs "${floor_synced[@]}")
read -r index2_wall _ index2_cpu _ index2_ratio_wall index2_ratio_cpu _ < <(
  with_tree base "$build/time_pairs" "$pairs" env LOGTALLY_DRIVE_C="$work/index2" "$build/logtally" \
    --vs env LOGTALLY_DRIVE_C="$work/base" "$build/logtally")
rm -f "$txt/FLOOR.ASC" "$txt/FLOOR.ANS"

stage() {  # tree: least session-stage CPU seconds, measured in process
  with_tree "$1" "$build/time_mail_stage" "$pairs" | awk '{print $1}'
}
stage_base=$(stage base)
stage_sessions2=$(stage sessions2)

entries=$(( $(stat -c %s "$work/base/RA/NODELIST/NODEIDX.RA") / 10 ))
budget_index=$(( 16 * 1024 * 1024 + 100 * entries ))

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
printf 'work directory            %s\n' "$work"
printf 'nodelist                  %s, %d index entries\n' "$nodelist_kind" "$entries"
printf 'input bytes               %s\n' "$(du -cb "${base_inputs[@]}" | tail -1 | cut -f1)"
printf 'report bytes              %s\n' "$(( $(stat -c %s "$work/reports/LOGTALLY.ASC") + $(stat -c %s "$work/reports/LOGTALLY.ANS") ))"
printf 'pairs                     %d of each comparison, medians\n' "$pairs"
printf 'run                       wall %.4f s, cpu %.4f s\n' "$run_wall" "$run_cpu"
printf 'I/O floor                 wall %.4f s, cpu %.4f s\n' "$floor_wall" "$floor_cpu"
printf 'I/O floor, reports synced wall %.4f s, cpu %.4f s\n' "$synced_wall" "$synced_cpu"
printf 'run, doubled index        wall %.4f s, cpu %.4f s\n' "$index2_wall" "$index2_cpu"
printf 'session stage (in process, cpu least)           %.4f s\n' "$stage_base"
printf 'session stage, doubled sessions                 %.4f s\n' "$stage_sessions2"
printf 'peak RSS                                        %d KiB\n' "$peak_kib"
echo
printf 'run / I/O floor, wall clock              %.2f  (target <= 1.2: %s)\n' "$ratio_wall" \
  "$(verdict "$ratio_wall" 'v <= 1.2')"
printf 'run / I/O floor, cpu                     %.2f\n' "$ratio_cpu"
printf 'run / I/O floor with the reports synced  %.2f\n' "$synced_ratio_wall"
printf 'doubled index / run, cpu                 %.3f (target < 1.05: %s)\n' "$index2_ratio_cpu" \
  "$(verdict "$index2_ratio_cpu" 'v < 1.05')"
printf 'doubled index / run, wall clock          %.3f\n' "$index2_ratio_wall"
sessions_ratio=$(calc "$stage_sessions2 / $stage_base")
printf 'doubled sessions: session stage ratio    %.2f  (target <= 2: %s)\n' "$sessions_ratio" \
  "$(verdict "$sessions_ratio" 'v <= 2')"
memory_ratio=$(calc "$peak_kib * 1024 / $budget_index")
printf 'peak RSS / (16 MiB + 100 B x %d index entries)  %.2f  (target <= 1: %s)\n' "$entries" \
  "$memory_ratio" "$(verdict "$memory_ratio" 'v <= 1')"
