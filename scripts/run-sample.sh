#!/usr/bin/env bash
# Builds LOGTALLY, writes the sample BBS with today's activity into
# build/sample-bbs, and makes its bulletin there (RA/TXT/LOGTALLY.ASC, .ANS).
# Needs only what the program's build needs (a compiler, CMake, ncurses);
# without GoogleTest the build directory is configured without the tests.
set -uo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps.sh build || exit 1
testing=()
dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" ||
  testing=(-DBUILD_TESTING=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" >/dev/null || exit 1
cmake --build build -j"$(nproc)" --target logtally logtally286 make_sample_bbs >/dev/null || exit 1
rm -rf build/sample-bbs
build/make_sample_bbs build/sample-bbs || exit 1
LOGTALLY_DRIVE_C="$PWD/build/sample-bbs" LOGTALLY='C:\RA' DB='C:\DB' build/logtally
code=$?
echo "logtally ended with exit code $code; the bulletin is build/sample-bbs/RA/TXT/LOGTALLY.ASC and LOGTALLY.ANS"
# The bulletin is in code page 437, as the BBS's callers get it.
echo "In a UTF-8 terminal: iconv -f CP437 -t UTF-8 build/sample-bbs/RA/TXT/LOGTALLY.ANS | less -R"
echo "(or run logtally with --also utf8 for LOGTALLY.UTF beside it)"
exit $code
