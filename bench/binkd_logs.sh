# shellcheck shell=bash
# Sourced by the benchmarks: the two binkd logs of tools/time_binkd_log in
# $work, made when they are not there or their last day is not today.
#   binkd_logs TOOL   sets day (today alone, about 2.3 MB) and years (the
#                     days before it up to 500 MB, the same today at its end)
# Both are read once, so that the page cache holds them.
binkd_logs() {
  local tool=$1 day_bytes days
  day=${work:?}/day.log
  years=$work/years.log
  if [ ! -f "$day" ] || [ "$("$tool" read "$day")" = "0 0" ]; then
    rm -f "$years"
    "$tool" make "$day" --days 1
  fi
  if [ ! -f "$years" ]; then
    day_bytes=$(stat -c %s "$day")
    days=$(( (500 * 1000 * 1000 + day_bytes - 1) / day_bytes ))
    "$tool" make "$years" --days "$days"
  fi
  cat "$day" "$years" >/dev/null
  [ "$("$tool" read "$day")" = "$("$tool" read "$years")" ] ||
    { echo "the two binkd logs list different sessions" >&2; exit 1; }
}
