#!/usr/bin/env bash
# The binkd log benchmark: today's sessions read from a log of years cost
# about what they cost from a log of today alone, since the reader finds
# today's part from the end of the file.
#
#   bench/binkd_log.sh [WORK_DIR] [PAIRS]
#
# WORK_DIR (default: a new directory under /tmp) receives a Release build
# and two generated logs of 2000 sessions a day (about 2.3 MB a day): one
# of today alone, and one of the days before it up to 500 MB with the same
# today at its end (bench/binkd_logs.sh). PAIRS (default 15) alternating
# pairs, timed by tools/time_pairs with a warm page cache; each run of the
# reader reads the log 50 times over so that one run is long enough to be
# steady. Prints the figures and the targets:
#   reader: 500 MB log / day's log, wall clock (median of the pairs)   <= 1.1
#   run of logtally on the sample BBS with the log, the same           <= 1.1
# and, where valgrind is installed, the instructions of one read of each.
# bench/hub_day.sh times the hub day with the same logs.
set -euo pipefail

pairs=${2:-15}
# shellcheck source=bench/release_build.sh
. "$(dirname "$0")/release_build.sh"
# shellcheck source=bench/binkd_logs.sh
. "$(dirname "$0")/binkd_logs.sh"
WORK_DIR=${1:-} release_build /tmp/logtally-binkd-bench.XXXXXX time_binkd_log logtally make_sample_bbs time_pairs

tool=$build/time_binkd_log
binkd_logs "$tool"

echo "logs: day $(stat -c %s "$day") bytes, years $(stat -c %s "$years") bytes; sessions today (out in): $("$tool" read "$day")"
# a_wall b_wall a_cpu b_cpu wall_ratio cpu_ratio a_peak_kib
read -r years_wall day_wall _ _ ratio _ _ < <(
  "$build/time_pairs" "$pairs" "$tool" read --repeat 50 "$years" --vs "$tool" read --repeat 50 "$day")
echo "reader, 50 reads: years $(ms "$years_wall"), day $(ms "$day_wall") (medians of $pairs pairs)"
echo "reader: 500 MB log / day's log, wall clock: $ratio (target <= 1.1): $(verdict "$ratio" 'v <= 1.1')"

# The whole run: the sample BBS's bulletin with the log beside D'Bridge's.
bbs=$work/bbs
[ -d "$bbs" ] || "$build/make_sample_bbs" "$bbs" >/dev/null
export LOGTALLY_DRIVE_C=$bbs LOGTALLY='C:\RA' DB='C:\DB'
(cd "$bbs" && "$build/logtally" --binkd-log "$years" >/dev/null)
read -r years_wall day_wall _ _ ratio _ _ < <(cd "$bbs" &&
  "$build/time_pairs" "$pairs" "$build/logtally" --binkd-log "$years" --vs "$build/logtally" --binkd-log "$day")
echo "run: years $(ms "$years_wall"), day $(ms "$day_wall")"
echo "run: 500 MB log / day's log, wall clock: $ratio (target <= 1.1): $(verdict "$ratio" 'v <= 1.1')"
# Instructions of one read, without the machine's noise (callgrind).
if command -v valgrind >/dev/null; then
  irs() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tool" read "$1" 2>&1 | awk '/refs:/ { gsub(",", "", $NF); print $NF }'; }
  ir_years=$(irs "$years")
  ir_day=$(irs "$day")
  echo "instructions of one read: years $ir_years, day $ir_day, ratio $(awk -v a="$ir_years" -v b="$ir_day" 'BEGIN { printf "%.4f", a / b }')"
fi
