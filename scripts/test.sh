#!/usr/bin/env bash
# Builds LOGTALLY and runs every test (installing the build and test
# packages first, see .ci/install-deps.sh), then names each test that was
# skipped and why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGTALLY_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
code=0
ctest -j"$(nproc)" --output-on-failure || code=$?
# GoogleTest writes a skip's reason between "FILE:LINE: Skipped" and
# "[  SKIPPED ] NAME"; ctest keeps each test's output in LastTest.log.
awk '
  / Testing: / { name = $3; reason = ""; inside = 0; next }
  /: Skipped$/ { inside = 1; reason = ""; next }
  /^\[  SKIPPED \] [^ ]+ \(/ {
    if (inside) printf "skipped: %s: %s\n", name, (reason == "" ? "(no reason given)" : reason)
    inside = 0; next
  }
  inside { reason = reason (reason == "" ? "" : " ") $0 }
' Testing/Temporary/LastTest.log
exit $code
