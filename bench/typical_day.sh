#!/usr/bin/env bash
# The typical-day benchmark: the sample BBS of scripts/run-sample.sh (a few
# callers and sessions, a small nodelist) made by a Release build, and the
# run timed against a bare process start, `env true`.
#
#   bench/typical_day.sh [WORK_DIR] [PAIRS] [PROGRAM]
#
# WORK_DIR (default: a new directory under /tmp) receives the build and the
# sample BBS; PAIRS (default 41) alternating pairs. PROGRAM (default: the
# Release build's static logtally) is the program timed, such as the
# dynamically linked /usr/bin/logtally of the Debian package. The run is the
# program itself, started as an event starts it, with its variables in the
# environment and the caller's PATH, which it searches for Dbridge.Prm;
# tools/time_pairs times it and `env true` in turns and the ratio is the
# median of the ratios of the pairs. Prints the figures and the target:
#   run / env true, wall clock           <= 2.5
# and, for comparison, the run started through env as well (env VARIABLES
# logtally), which adds a process start of its own.
set -euo pipefail

pairs=${2:-41}
# shellcheck source=bench/release_build.sh
. "$(dirname "$0")/release_build.sh"
WORK_DIR=${1:-} release_build /tmp/logtally-typical.XXXXXX logtally make_sample_bbs time_pairs

rm -rf "$work/sample-bbs"
"$build/make_sample_bbs" "$work/sample-bbs" >/dev/null
program=${3:-$build/logtally}
export LOGTALLY_DRIVE_C="$work/sample-bbs" LOGTALLY='C:\RA' DB='C:\DB'
"$program" >/dev/null  # the page cache warm, the reports there

# a_wall b_wall a_cpu b_cpu wall_ratio cpu_ratio a_peak_kib
read -r run_wall true_wall run_cpu true_cpu ratio_wall ratio_cpu peak_kib < <(
  "$build/time_pairs" "$pairs" "$program" --vs env true)
read -r _ _ _ _ through_env_ratio_wall _ _ < <(
  "$build/time_pairs" "$pairs" env LOGTALLY_DRIVE_C="$LOGTALLY_DRIVE_C" "$program" --vs env true)

printf 'program                   %s (%s)\n' "$program" \
  "$(readelf -d "$program" | grep -q NEEDED && echo dynamic || echo static)"
printf 'work directory            %s\n' "$work"
printf 'PATH elements             %d\n' "$(tr ':' '\n' <<<"$PATH" | grep -c .)"
printf 'pairs                     %d, medians\n' "$pairs"
printf 'run                       wall %.2f ms, cpu %.2f ms, peak RSS %d KiB\n' \
  "$(awk -v s="$run_wall" 'BEGIN { print s * 1000 }')" "$(awk -v s="$run_cpu" 'BEGIN { print s * 1000 }')" "$peak_kib"
printf 'env true                  wall %.2f ms, cpu %.2f ms\n' \
  "$(awk -v s="$true_wall" 'BEGIN { print s * 1000 }')" "$(awk -v s="$true_cpu" 'BEGIN { print s * 1000 }')"
echo
printf 'run / env true, wall clock               %.2f  (target <= 2.5: %s)\n' "$ratio_wall" \
  "$(verdict "$ratio_wall" 'v <= 2.5')"
printf 'run / env true, cpu                      %.2f\n' "$ratio_cpu"
printf 'run through env / env true, wall clock   %.2f\n' "$through_env_ratio_wall"
