#!/usr/bin/env bash
# The history's cost on a typical day, and the size of a hub's day file.
#
#   bench/history.sh [WORK_DIR] [PAIRS]
#
# WORK_DIR (default: a new directory under /tmp) receives the Release build,
# the sample BBS of the typical-day benchmark and a small hub day; PAIRS
# (default 41) alternating pairs. The history holds 29 day files of the days
# before the run's (the run's own day file, dated back), so that the run
# with --history reads 29 files and writes one. Both runs write LOGTALLY.JSN
# (--also json), the file that carries the history's days: the difference
# between them is the history's work alone. Beside it, the least the day
# file can cost: the run without the history followed by a careful write of
# the day file's bytes into a directory of their own (time_pairs'
# --safe-write: a temporary, fdatasync, rename), against the run without.
# On a disk where one synced file costs a tenth of a small run, the floor
# alone is near the target. Prints the figures and targets:
#   run with --history / run without, wall clock   <= 1.1
#   a hub day's file, about 5,000 links             < 1 MB
# and the peak RSS of both runs. The hub's day has 300 callers, many for a
# board of a few lines; its file with the 20,000 callers of the hub-day
# benchmark's LASTCALL.BBS is printed beside it.
set -euo pipefail

pairs=${2:-41}
# shellcheck source=bench/release_build.sh
. "$(dirname "$0")/release_build.sh"
WORK_DIR=${1:-} release_build /tmp/logtally-history.XXXXXX logtally make_sample_bbs make_hub_day time_pairs

rm -rf "$work/sample-bbs" "$work/history" "$work/hub" "$work/hub-history"
"$build/make_sample_bbs" "$work/sample-bbs" >/dev/null
export LOGTALLY_DRIVE_C="$work/sample-bbs" LOGTALLY='C:\RA' DB='C:\DB'
program=$build/logtally
"$program" --also json --history "$work/history" >/dev/null
today=$(ls "$work/history")
day=${today%.JSN}
for back in $(seq 1 29); do
  d=$(date -d "${day:0:4}-${day:4:2}-${day:6:2} - $back day" +%Y%m%d)
  sed "s/\"date\": \"[0-9-]*\"/\"date\": \"${d:0:4}-${d:4:2}-${d:6:2}\"/" "$work/history/$today" >"$work/history/$d.JSN"
done
"$program" --also json --history "$work/history" 2>&1 >/dev/null | grep . && { echo "the history was not read cleanly" >&2; exit 1; }

out=$("$build/time_pairs" "$pairs" "$program" --also json --history "$work/history" --vs "$program" --also json)
read -r with_wall without_wall with_cpu without_cpu ratio_wall ratio_cpu with_peak <<<"$out"
out=$("$build/time_pairs" 5 "$program" --also json --vs "$program" --also json --history "$work/history")
read -r _ _ _ _ _ _ without_peak <<<"$out"
rm -rf "$work/floor" && mkdir -p "$work/floor"
cp "$work/history/$today" "$work/floor/DAY.JSN"
out=$("$build/time_pairs" "$pairs" "$program" --also json --and --safe-write "$work/history/$today" "$work/floor/DAY.JSN" \
  --vs "$program" --also json)
read -r _ _ _ _ floor_wall floor_cpu _ <<<"$out"

# A hub's day: 2,500 sessions of the day each way to nodes picked at random.
hub_day_file() {  # callers: the day file's path
  rm -rf "$work/hub" "$work/hub-history"
  "$build/make_hub_day" "$work/hub" --records 20000 --today 2500 --callers "$1" >/dev/null
  LOGTALLY_DRIVE_C="$work/hub" "$program" --history "$work/hub-history" >/dev/null 2>&1 || true
  ls "$work/hub-history"/*.JSN
}
links_of() {
  awk '/"links": \[/ { in_links = 1; next } /^    \]/ { in_links = 0 } in_links && /^\[/ { n++ } END { print n + 0 }' "$1"
}
hub_file=$(hub_day_file 20000)
crowded_bytes=$(stat -c %s "$hub_file")
hub_file=$(hub_day_file 300)
hub_bytes=$(stat -c %s "$hub_file")
hub_links=$(links_of "$hub_file")

printf 'work directory            %s\n' "$work"
printf 'load average              %s\n' "$(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf 'pairs                     %d, medians\n' "$pairs"
printf 'run with --history        wall %s, cpu %s, peak RSS %d KiB\n' "$(ms "$with_wall")" "$(ms "$with_cpu")" "$with_peak"
printf 'run without               wall %s, cpu %s, peak RSS %d KiB\n' "$(ms "$without_wall")" "$(ms "$without_cpu")" "$without_peak"
printf 'hub day file              %d links, 300 callers: %d bytes; 20,000 callers: %d bytes\n' "$hub_links" \
  "$hub_bytes" "$crowded_bytes"
echo
printf 'with / without, wall      %.3f  (target <= 1.1: %s), cpu %.3f\n' "$ratio_wall" \
  "$(verdict "$ratio_wall" 'v <= 1.1')" "$ratio_cpu"
printf 'floor: one safe write     %.3f  (the run and a synced write of the day file / the run), cpu %.3f\n' \
  "$floor_wall" "$floor_cpu"
printf 'hub day file              %.2f MB  (target < 1 MB: %s)\n' "$(awk -v b="$hub_bytes" 'BEGIN { print b / 1e6 }')" \
  "$(verdict "$hub_bytes" 'v < 1000000')"
