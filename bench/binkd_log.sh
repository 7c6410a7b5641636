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
# today at its end. PAIRS (default 15) alternating pairs, timed from outside
# by farm-bench with a warm page cache; each run reads the log 50 times
# over so that one run is long enough to be steady. Prints the figures and
# the targets:
#   reader: 500 MB log / day's log, wall clock (median of the pairs)   <= 1.1
#   run of logtally on the sample BBS with the log, the same           <= 1.1
# and, where valgrind is installed, the instructions of one read of each.
set -euo pipefail

pairs=${2:-15}
# shellcheck source=bench/release_build.sh
. "$(dirname "$0")/release_build.sh"
WORK_DIR=${1:-} release_build /tmp/logtally-binkd-bench.XXXXXX time_binkd_log logtally make_sample_bbs

tool=$build/time_binkd_log
day=$work/day.log
years=$work/years.log
[ -f "$day" ] || "$tool" make "$day" --days 1
if [ ! -f "$years" ]; then
  day_bytes=$(stat -c %s "$day")
  days=$(( (500 * 1000 * 1000 + day_bytes - 1) / day_bytes ))
  "$tool" make "$years" --days "$days"
fi
cat "$day" "$years" >/dev/null
[ "$("$tool" read "$day")" = "$("$tool" read "$years")" ] || { echo "the two logs list different sessions" >&2; exit 1; }

echo "logs: day $(stat -c %s "$day") bytes, years $(stat -c %s "$years") bytes; sessions today (out in): $("$tool" read "$day")"
out=$(farm-bench -n "$pairs" --timeout 600 --vs "$tool read --repeat 50 $day" -- "$tool" read --repeat 50 "$years")
echo "$out" | grep -E '^(farm-bench|A wall|B wall|A peak|B peak|A/B wall)'
ratio=$(echo "$out" | awk '$1 == "A/B" && $2 == "wall" { print $4 }')
echo "reader: 500 MB log / day's log, wall clock: $ratio (target <= 1.1): $(verdict "$ratio" 'v <= 1.1')"

# The whole run: the sample BBS's bulletin with the log beside D'Bridge's.
bbs=$work/bbs
[ -d "$bbs" ] || "$build/make_sample_bbs" "$bbs" >/dev/null
export LOGTALLY_DRIVE_C=$bbs LOGTALLY='C:\RA' DB='C:\DB'
(cd "$bbs" && "$build/logtally" --binkd-log "$years" >/dev/null)
out=$(cd "$bbs" && farm-bench -n "$pairs" --timeout 600 --vs "$build/logtally --binkd-log $day" -- \
  "$build/logtally" --binkd-log "$years")
echo "$out" | grep -E '^(A wall|B wall|A peak|B peak|A/B wall)'
ratio=$(echo "$out" | awk '$1 == "A/B" && $2 == "wall" { print $4 }')
echo "run: 500 MB log / day's log, wall clock: $ratio (target <= 1.1): $(verdict "$ratio" 'v <= 1.1')"
# Instructions of one read, without the machine's noise (callgrind).
if command -v valgrind >/dev/null; then
  irs() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tool" read "$1" 2>&1 | awk '/refs:/ { gsub(",", "", $NF); print $NF }'; }
  ir_years=$(irs "$years")
  ir_day=$(irs "$day")
  echo "instructions of one read: years $ir_years, day $ir_day, ratio $(awk -v a="$ir_years" -v b="$ir_day" 'BEGIN { printf "%.4f", a / b }')"
fi
