# shellcheck shell=bash
# Sourced by the benchmarks: the work directory and a Release build of the
# targets they time, in $work/build (at most 8 build jobs).
#   release_build DEFAULT_WORK_PATTERN TARGET...   with $1 of the script as WORK_DIR
# Sets src, work and build; verdict prints whether a figure meets its target,
# ms a time in seconds as milliseconds.
release_build() {
  local pattern=$1
  shift
  src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  work=${WORK_DIR:-$(mktemp -d "$pattern")}
  build=$work/build
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLOGTALLY_BENCH_TOOLS=ON \
    >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
  cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "$@" >>"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; exit 1; }
}

ms() {  # seconds, as milliseconds with two decimals
  awk -v s="$1" 'BEGIN { printf "%.2f ms", s * 1000 }'
}

verdict() {  # value, awk condition on v
  awk -v v="$1" "BEGIN { exit !($2) }" && echo "met" || echo "NOT met"
}
