#!/usr/bin/env bash
# Builds LOGTALLY and runs every test (installing the build and test
# packages first, see .ci/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGTALLY_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build && ctest -j"$(nproc)" --output-on-failure
