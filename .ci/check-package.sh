#!/usr/bin/env bash
# The .deb as a sysop gets it: built by cpack from the build directory,
# listed, unpacked into a temporary root, and the unpacked program run on
# the sample BBS, by hand and through the commands of examples/ (the cron
# line and the dosemu2 event wrapper, their paths moved to the sample). Its
# bulletin must equal, byte for byte, the one the built program makes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
fail() { echo "check-package: $*" >&2; exit 1; }

cmake --build "$build" -j8 --target logtally logtally286 make_sample_bbs man_pages >/dev/null
rm -f "$build"/logtally_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/logtally_*.deb)
echo "=== $deb"
dpkg-deb -I "$deb"
listing=$(dpkg-deb -c "$deb")
echo "$listing"

for field in Package Version Architecture Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control file has no $field"
done
for path in usr/bin/logtally usr/bin/logtally286 usr/share/man/man1/logtally.1.gz \
            usr/share/man/man1/logtally286.1.gz usr/share/doc/logtally/README.md \
            usr/share/doc/logtally/examples/cron.d/logtally; do
  grep -q " \./$path\$" <<<"$listing" || fail "the package has no /$path"
done

work=$(mktemp -d /tmp/logtally-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
# Depends is what dpkg-shlibdeps finds in the programs: the shared libraries
# they load, none when they are linked statically.
if [[ $(readelf -d "$root/usr/bin/logtally") == *NEEDED* ]]; then
  grep -q "libc6" <<<"$(dpkg-deb -f "$deb" Depends)" || fail "Depends does not come from shlibdeps"
else
  [ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "a static program with Depends: $(dpkg-deb -f "$deb" Depends)"
  echo "check-package: the programs are static, so Depends is empty"
fi
warnings=$(zcat "$root/usr/share/man/man1/logtally.1.gz" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || fail "the installed man page: $warnings"

# The reference bulletin, from the built program.
"$build/make_sample_bbs" "$work/reference" >/dev/null
(cd "$work" && LOGTALLY_DRIVE_C="$work/reference" LOGTALLY='C:\RA' DB='C:\DB' "$build/logtally" >/dev/null)

same_bulletin() {  # name, sample tree
  for report in LOGTALLY.ASC LOGTALLY.ANS; do
    cmp -s "$work/reference/RA/TXT/$report" "$2/RA/TXT/$report" ||
      fail "$1: RA/TXT/$report differs from the built program's"
  done
  echo "$1: exit 0, the bulletin as the built program writes it"
}

"$build/make_sample_bbs" "$work/by-hand" >/dev/null
code=0
(cd "$work" && LOGTALLY_DRIVE_C="$work/by-hand" LOGTALLY='C:\RA' DB='C:\DB' \
  "$root/usr/bin/logtally" >/dev/null) || code=$?
[ "$code" = 0 ] || fail "the unpacked logtally ended with $code"
same_bulletin "unpacked logtally" "$work/by-hand"

# The cron line, run as cron would run its command (with sh), as this user.
"$build/make_sample_bbs" "$work/cron/c" >/dev/null
command=$(grep -v '^#' examples/cron.d/logtally | grep -E '^[0-9*]' | sed -E 's/^([^ ]+ +){6}//')
command=${command//\/srv\/bbs\/c/$work\/cron\/c}
(PATH="$root/usr/bin:/usr/bin:/bin" sh -c "$command") || fail "the cron line failed: $command"
same_bulletin "examples/cron.d/logtally" "$work/cron/c"

# The dosemu2 wrapper that the DOS event batch calls.
"$build/make_sample_bbs" "$work/dosemu/c" >/dev/null
sed -e "s|/srv/bbs/c|$work/dosemu/c|g" -e "s|/usr/bin/logtally|$root/usr/bin/logtally|" \
  examples/dosemu2/logtally-event >"$work/logtally-event"
code=0
sh "$work/logtally-event" >"$work/event.out" || code=$?
[ "$code" = 0 ] || fail "examples/dosemu2/logtally-event ended with $code"
if grep -q $'\e' "$work/event.out"; then fail "logtally-event wrote escape sequences"; fi
same_bulletin "examples/dosemu2/logtally-event" "$work/dosemu/c"
