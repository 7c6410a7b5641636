#!/bin/sh
# Builds the libFuzzer targets (clang 14, ASan + UBSan + LeakSanitizer) and
# runs every target, all at once, for a fixed time. Fails when any target
# finds a crash, a leak, a sanitizer report, a timeout or a broken check.
#
#   fuzz/run_fuzzers.sh                 short run: 120 s per target (CI)
#   fuzz/run_fuzzers.sh --long 600      long run: 600 s per target
#   fuzz/run_fuzzers.sh --seconds 20 whole_run_fuzzer
#
# Options: --build-dir DIR (default build-fuzz), --realdata DIR (default
# $LOGTALLY_REALDATA_DIR, else
# ../shared/realdata beside the repository; seeds are made from the real
# nodelists there at run time, never copied into the repository),
# --artifacts DIR (where failing inputs go; default fuzz-artifacts).
# Each target starts from fuzz/corpus/<target>/; what it finds goes to a
# scratch directory, so the kept corpus stays as it is.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=120
build="$repo/build-fuzz"
realdata="${LOGTALLY_REALDATA_DIR:-$repo/../shared/realdata}"
artifacts="$repo/fuzz-artifacts"
targets=""
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --realdata) realdata="$2"; shift 2 ;;
    --artifacts) artifacts="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets="$targets $1"; shift ;;
  esac
done

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$repo" -B "$build" \
  -DLOGTALLY_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

if [ -z "$targets" ]; then
  for source in "$repo"/fuzz/*_fuzzer.cc; do
    targets="$targets $(basename "$source" .cc)"
  done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/logtally-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$artifacts"
if [ -d "$realdata/nodelists" ]; then
  "$build/fuzz/seed_writer" "$work/real" --realdata "$realdata/nodelists"
fi

# The longest input each target takes.
max_len() {
  case "$1" in
    ra_config_fuzzer) echo 8192 ;;
    text_helpers_fuzzer) echo 512 ;;
    dos_path_fuzzer) echo 1024 ;;
    whole_run_fuzzer|lookup_fuzzer) echo 65536 ;;
    *) echo 8192 ;;
  esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

for target in $targets; do
  mkdir -p "$work/$target"
  seeds="$repo/fuzz/corpus/$target"
  [ -d "$seeds" ] || seeds=""
  real="$work/real/$target"
  [ -d "$real" ] || real=""
  (
    status=0
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$target")" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" \
      "$work/$target" $seeds $real >"$work/$target.log" 2>&1 || status=$?
    echo "$status" >"$work/$target.status"
  ) &
done
wait

failed=0
printf '%-24s %14s  %s\n' target executions result
for target in $targets; do
  status=$(cat "$work/$target.status")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log" | tail -1)
  if [ "$status" = 0 ] && ! grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$work/$target.log"; then
    result=clean
  else
    result="FAILED (exit $status)"
    failed=1
  fi
  printf '%-24s %14s  %s\n' "$target" "${runs:-?}" "$result"
done
if [ "$failed" != 0 ]; then
  for target in $targets; do
    if [ "$(cat "$work/$target.status")" != 0 ]; then
      echo "---- $target"
      grep -v -E '^#[0-9]+' "$work/$target.log" | tail -60
    fi
  done
  echo "failing inputs are in $artifacts" >&2
  exit 1
fi
