#!/bin/sh
# Builds the libFuzzer targets (clang 14, ASan + UBSan + LeakSanitizer) and
# runs every target for a fixed time. Fails when any target finds a crash, a
# leak, a sanitizer report, a timeout or a broken check.
#
#   fuzz/run_fuzzers.sh                 short run: 120 s per target, all at once (CI)
#   fuzz/run_fuzzers.sh --long 600      long run: 600 s per target
#   fuzz/run_fuzzers.sh --seconds 20 whole_run_fuzzer
#   fuzz/run_fuzzers.sh --runs 10000000 --long 5400 --jobs 4 --merge caller_record_fuzzer
#
# Options: --build-dir DIR (default build-fuzz), --realdata DIR (default
# $LOGTALLY_REALDATA_DIR, else
# ../shared/realdata beside the repository; seeds are made from the real
# nodelists there at run time, never copied into the repository),
# --artifacts DIR (where failing inputs go; default fuzz-artifacts),
# --runs N (a target stops after N executions, the time then a bound),
# --jobs N (at most N targets at once; default all), --merge (afterwards
# what the run found that adds coverage is merged into fuzz/corpus/<target>
# by -merge=1; not for the targets seeded from the real nodelists, whose
# finds grow from them).
# Each target starts from fuzz/corpus/<target>/; what it finds goes to a
# scratch directory, so the kept corpus stays as it is unless --merge.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=120
build="$repo/build-fuzz"
realdata="${LOGTALLY_REALDATA_DIR:-$repo/../shared/realdata}"
artifacts="$repo/fuzz-artifacts"
targets=""
runs=""
jobs=""
merge=""
while [ $# -gt 0 ]; do
  case "$1" in
    --long) seconds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --realdata) realdata="$2"; shift 2 ;;
    --artifacts) artifacts="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --merge) merge=1; shift ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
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

# One target's run, in the background; its status goes to $work/<target>.status.
start_target() {
  target=$1
  mkdir -p "$work/$target"
  seeds="$repo/fuzz/corpus/$target"
  [ -d "$seeds" ] || seeds=""
  real="$work/real/$target"
  [ -d "$real" ] || real=""
  (
    status=0
    "$build/fuzz/$target" -max_total_time="$seconds" ${runs:+-runs="$runs"} -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$target")" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" \
      "$work/$target" $seeds $real >"$work/$target.log" 2>&1 || status=$?
    echo "$status" >"$work/$target.status"
  ) &
}

running() {  # how many started targets have not finished
  n=0
  for t in $started; do [ -f "$work/$t.status" ] || n=$((n + 1)); done
  echo "$n"
}

started=""
for target in $targets; do
  if [ -n "$jobs" ]; then
    while [ "$(running)" -ge "$jobs" ]; do sleep 1; done
  fi
  start_target "$target"
  started="$started $target"
done
wait

if [ -n "$merge" ]; then
  for target in $targets; do
    [ "$(cat "$work/$target.status")" = 0 ] || continue
    if [ -d "$work/real/$target" ]; then
      echo "$target: not merged (its inputs grow from the real nodelists)"
      continue
    fi
    kept="$repo/fuzz/corpus/$target"
    mkdir -p "$kept"
    before=$(ls "$kept" | wc -l)
    "$build/fuzz/$target" -merge=1 -max_len="$(max_len "$target")" "$kept" "$work/$target" \
      >"$work/$target.merge.log" 2>&1
    echo "$target: corpus $before -> $(ls "$kept" | wc -l) files, $(cat "$kept"/* | wc -c) bytes"
  done
fi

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
