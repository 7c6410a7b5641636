#!/usr/bin/env bash
# The typical-day benchmark: the sample BBS of scripts/run-sample.sh (a few
# callers and sessions, a small nodelist) made by a Release build, and the
# run timed against its floor: a bare process start, `env true`, and the
# two reports written as a safe writer writes them (a temporary beside the
# name, fdatasync, rename over the old file; tools/time_pairs' own
# --safe-write steps, which start no process of their own).
#
#   bench/typical_day.sh [WORK_DIR] [PAIRS] [PROGRAM]
#
# WORK_DIR (default: a new directory under /tmp) receives the build and the
# sample BBS; PAIRS (default 41) alternating pairs. PROGRAM (default: the
# Release build's static logtally) is the program timed, such as the
# dynamically linked /usr/bin/logtally of the Debian package. The run is the
# program itself, started as an event starts it, with its variables in the
# environment and the caller's PATH, which it searches for Dbridge.Prm;
# tools/time_pairs times it and the floor in turns and the ratio is the
# median of the ratios of the pairs. Prints the figures and the target:
#   run / (env true + the reports' safe writes), wall clock   <= 1.2
# and, for comparison, the run against `env true` alone and the run
# started through env as well (env VARIABLES logtally), which adds a
# process start of its own.
set -euo pipefail

pairs=${2:-41}
# shellcheck source=bench/release_build.sh
. "$(dirname "$0")/release_build.sh"
WORK_DIR=${1:-} release_build /tmp/logtally-typical.XXXXXX logtally make_sample_bbs time_pairs

rm -rf "$work/sample-bbs" "$work/sample-reports"
"$build/make_sample_bbs" "$work/sample-bbs" >/dev/null
program=${3:-$build/logtally}
export LOGTALLY_DRIVE_C="$work/sample-bbs" LOGTALLY='C:\RA' DB='C:\DB'
"$program" >/dev/null  # the page cache warm, the reports there
# The floor writes copies of the reports, kept outside the BBS, beside them.
txt=$(dirname "$(find "$work/sample-bbs" -name LOGTALLY.ASC)")
mkdir "$work/sample-reports"
cp "$txt/LOGTALLY.ASC" "$txt/LOGTALLY.ANS" "$work/sample-reports/"
floor=(env true --and --safe-write "$work/sample-reports/LOGTALLY.ASC" "$txt/FLOOR.ASC"
       --and --safe-write "$work/sample-reports/LOGTALLY.ANS" "$txt/FLOOR.ANS")

# Each comparison: time_pairs' line of medians (an assignment first, so
# that a failed run stops the script),
#   a_wall b_wall a_cpu b_cpu wall_ratio cpu_ratio a_peak_kib
out=$("$build/time_pairs" "$pairs" "$program" --vs "${floor[@]}")
read -r run_wall floor_wall run_cpu floor_cpu ratio_wall ratio_cpu peak_kib <<<"$out"
out=$("$build/time_pairs" "$pairs" "$program" --vs env true)
read -r _ true_wall _ true_cpu true_ratio_wall true_ratio_cpu _ <<<"$out"
out=$("$build/time_pairs" "$pairs" env LOGTALLY_DRIVE_C="$LOGTALLY_DRIVE_C" "$program" --vs env true)
read -r _ _ _ _ through_env_ratio_wall _ _ <<<"$out"
rm -f "$txt/FLOOR.ASC" "$txt/FLOOR.ANS"

printf 'program                   %s (%s)\n' "$program" \
  "$(readelf -d "$program" | grep -q NEEDED && echo dynamic || echo static)"
printf 'work directory            %s\n' "$work"
printf 'load average              %s\n' "$(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf 'PATH elements             %d\n' "$(tr ':' '\n' <<<"$PATH" | grep -c .)"
printf 'report bytes              %d\n' "$(( $(stat -c %s "$txt/LOGTALLY.ASC") + $(stat -c %s "$txt/LOGTALLY.ANS") ))"
printf 'pairs                     %d of each comparison, medians\n' "$pairs"
printf 'run                       wall %s, cpu %s, peak RSS %d KiB\n' "$(ms "$run_wall")" "$(ms "$run_cpu")" "$peak_kib"
printf 'env true + safe writes    wall %s, cpu %s\n' "$(ms "$floor_wall")" "$(ms "$floor_cpu")"
printf 'env true                  wall %s, cpu %s\n' "$(ms "$true_wall")" "$(ms "$true_cpu")"
echo
printf 'run / (env true + safe writes), wall     %.2f  (target <= 1.2: %s), cpu %.2f\n' "$ratio_wall" \
  "$(verdict "$ratio_wall" 'v <= 1.2')" "$ratio_cpu"
printf 'run / env true, wall clock               %.2f\n' "$true_ratio_wall"
printf 'run / env true, cpu                      %.2f\n' "$true_ratio_cpu"
printf 'run through env / env true, wall clock   %.2f\n' "$through_env_ratio_wall"
