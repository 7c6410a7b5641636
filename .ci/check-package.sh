#!/usr/bin/env bash
# The packages as a sysop gets them.
#
#   .ci/check-package.sh [BUILD_DIR]
#
# The Debian package: built by dpkg-buildpackage, with its tests, from a
# copy of the tree as a fresh clone has it (the tracked files and the new
# ones git does not ignore), checked by lintian (no error, no warning),
# built a second time from another copy in another directory, later and in
# another time zone, to the same bytes, listed, unpacked into a temporary
# root, and its program run on the sample BBS by hand and through the ways
# the package sets it up, all reading the one set-up file
# /etc/default/logtally: the command lines of the services, the cron line
# and the dosemu2 wrapper of the examples (their paths moved to the sample).
# Each bulletin must equal, byte for byte, the one the program of BUILD_DIR
# (default: build) makes. As root, the package's own test runs on this
# machine (autopkgtest ... -- null), the package installed for it and
# removed again. Then the standalone tarball of BUILD_DIR's static programs
# (cpack -G TGZ).
#
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES are passed on to the first build
# (DEB_BUILD_PROFILES=nocheck leaves its tests out); the second is built
# with the nocheck profile, since the tests change no byte of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
fail() { echo "check-package: $*" >&2; exit 1; }

cmake --build "$build" -j8 --target logtally logtally286 make_sample_bbs man_pages >/dev/null

work=$(mktemp -d /tmp/logtally-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Others (the service's user) reach the sample trees below.
chmod 755 "$work"

copy_tree() {  # into the directory $1, as a fresh clone has it
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -x -C "$1"
}

echo "=== dpkg-buildpackage -us -uc -b (DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-}, DEB_BUILD_PROFILES=${DEB_BUILD_PROFILES-})"
# Both copies now, from the same files: the second is built later, after
# the first and its tests.
copy_tree "$work/src"
copy_tree "$work/again/elsewhere/logtally-3.50"
copy_tree "$work/tests-src"
(cd "$work/src" && dpkg-buildpackage -us -uc -b -Jauto >"$work/build.log" 2>&1) ||
  { tail -50 "$work/build.log"; fail "dpkg-buildpackage failed"; }
grep -E '^[0-9]+% tests passed|tests failed out of' "$work/build.log" || true
deb=$(ls "$work"/logtally_*.deb)
dbgsym=$(ls "$work"/logtally-dbgsym_*.deb) || fail "no logtally-dbgsym package was made"

echo "=== lintian"
lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'running with root privileges' ||
  true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports an error or a warning on $deb"
echo "check-package: lintian, no error and no warning"

echo "=== the same package from another copy, elsewhere, later (-Pnocheck)"
(cd "$work/again/elsewhere/logtally-3.50" && umask 0002 &&
  TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 dpkg-buildpackage -us -uc -b -Jauto -Pnocheck \
    >"$work/again.log" 2>&1) || { tail -50 "$work/again.log"; fail "the second dpkg-buildpackage failed"; }
again=$(ls "$work/again/elsewhere"/logtally_*.deb)
if ! cmp -s "$deb" "$again"; then
  mkdir "$work/one" "$work/two"
  dpkg-deb -R "$deb" "$work/one"
  dpkg-deb -R "$again" "$work/two"
  diff -r "$work/one" "$work/two" | head -20 || true
  # Of each program that differs: how many bytes, and in which sections.
  for file in usr/bin/logtally usr/bin/logtally286 usr/lib/logtally/make_sample_bbs; do
    cmp -s "$work/one/$file" "$work/two/$file" && continue
    echo "$file: $(cmp -l "$work/one/$file" "$work/two/$file" 2>/dev/null | wc -l) bytes differ; sections:"
    diff <(readelf -SW "$work/one/$file") <(readelf -SW "$work/two/$file") | head -10 || true
  done
  fail "two builds of the same tree gave different packages: $(basename "$deb")"
fi
echo "check-package: reproducible: $(basename "$deb") of both builds, sha256 $(sha256sum "$deb" | cut -c1-16)..."

echo "=== $(basename "$deb")"
dpkg-deb -I "$deb"
listing=$(dpkg-deb -c "$deb")
echo "$listing"
for field in Package Version Architecture Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control file has no $field"
done
for path in usr/bin/logtally usr/bin/logtally286 usr/share/man/man1/logtally.1.gz \
            usr/share/man/man1/logtally286.1.gz usr/share/doc/logtally/README.md.gz \
            usr/share/doc/logtally/copyright usr/share/doc/logtally/changelog.gz \
            usr/share/doc/logtally/changelog.Debian.gz etc/default/logtally \
            lib/systemd/system/logtally.service lib/systemd/system/logtally.timer \
            lib/systemd/system/logtally@.service lib/systemd/system/logtally@.timer \
            usr/lib/logtally/make_sample_bbs \
            usr/share/doc/logtally/examples/cron.d/logtally \
            usr/share/doc/logtally/examples/dosemu2/logtally-event; do
  grep -q " \./$path\$" <<<"$listing" || fail "the package has no /$path"
done
# The guides and the pictures the README links to, under docs/ beside it
# (debhelper compresses the larger texts).
for doc in docs/*.md docs/*.png; do
  grep -qE " \./usr/share/doc/logtally/$doc(\.gz)?\$" <<<"$listing" ||
    fail "the package has no /usr/share/doc/logtally/$doc"
done
grep -q '/usr/lib/debug/\.build-id/.*\.debug$' <<<"$(dpkg-deb -c "$dbgsym")" ||
  fail "logtally-dbgsym holds no debug symbols"

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
# Linked against the system's libraries, Depends from their shlibs, and
# stripped: the symbols are in logtally-dbgsym.
for program in logtally logtally286; do
  needed=$(readelf -d "$root/usr/bin/$program")
  grep -q 'NEEDED.*libtinfo\.so' <<<"$needed" || fail "$program does not load the system's libtinfo"
  if readelf -S "$root/usr/bin/$program" | grep -qE '\.symtab|\.debug_'; then
    fail "$program is not stripped"
  fi
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libtinfo6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library (shlibs): $depends"
done
echo "check-package: the programs load libtinfo and are stripped; Depends: $depends"
warnings=$(zcat "$root/usr/share/man/man1/logtally.1.gz" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || fail "the installed man page: $warnings"
if zgrep -qE '@LOGTALLY_|/usr/local/(etc|bin/logtally([^-\\]|$))' "$root/usr/share/man/man1/logtally.1.gz"; then
  fail "the installed man page gives a path of another install"
fi

# The set-up file: a conffile whose every variable is commented out beside
# an example; the units read it; the timer at 23:55, installed disabled.
grep -qx /etc/default/logtally "$work/control/conffiles" || fail "/etc/default/logtally is not a conffile"
defaults=$root/etc/default/logtally
if grep -vE '^(#|$)' "$defaults"; then fail "/etc/default/logtally sets a variable (above)"; fi
for variable in LOGTALLY_USER LOGTALLY_WORKDIR LOGTALLY_DRIVE_C LOGTALLY DB LOGTALLY_BINKD_LOG LOGTALLY_ALSO; do
  grep -qE "^#$variable=[^ ]" "$defaults" || fail "/etc/default/logtally has no example of $variable"
done
units=$root/lib/systemd/system
unit=$units/logtally.service
timer=$units/logtally.timer
template=$units/logtally@.service
for file in "$unit" "$template"; do
  grep -qx 'EnvironmentFile=-/etc/default/logtally' "$file" ||
    fail "$(basename "$file") does not read /etc/default/logtally"
  grep -qx 'SyslogIdentifier=logtally' "$file" || fail "$(basename "$file") does not log as logtally"
done
for file in "$timer" "$units/logtally@.timer"; do
  grep -qx 'OnCalendar=\*-\*-\* 23:55:00' "$file" || fail "$(basename "$file") is not at 23:55"
done
grep -qx 'User=%i' "$template" || fail "logtally@.service does not run as the user of its name"
# The man page shows the unit's lines as they are.
for line in 'EnvironmentFile=-/etc/default/logtally' "$(grep '^ExecStart=' "$template")"; do
  zcat "$root/usr/share/man/man1/logtally.1.gz" | groff -man -Tascii -P-cbou 2>/dev/null | grep -qF -- "$line" ||
    fail "the man page does not show logtally@.service's $line"
done
# Installed disabled: debhelper's postinst then starts nothing and enables
# the timer again only where it was enabled before (an upgrade) and the
# package had been installed ("debian-installed").
if grep -q 'deb-systemd-invoke' "$work/control/postinst" ||
   ! grep -q "debian-installed 'logtally.timer'" "$work/control/postinst"; then
  fail "the package enables or starts its units on installation"
fi
grep -q "update-state 'logtally.timer'" "$work/control/postinst" ||
  fail "the timer is not known to deb-systemd-helper (its links would outlive a purge)"
# A run that hangs cannot hold back the next nights: each service stops one
# after a while.
for name in logtally.service logtally@.service; do
  grep -q '^TimeoutStartSec=' "$units/$name" || fail "$name sets no TimeoutStartSec="
done
# What the set-up file's examples have the run write (the BBS's drive, the
# history) lies where logtally@bbs.service may write: else every night of
# the example set-up meets a read-only file system.
writable=$(sed -n 's/^ReadWritePaths=-\{0,1\}//p' "$template" | sed 's/%i/bbs/g')
for variable in LOGTALLY_DRIVE_C LOGTALLY_HISTORY; do
  example=$(sed -n "s/^#$variable=//p" "$root/etc/default/logtally")
  [ -n "$example" ] || fail "the set-up file has no example of $variable"
  case "$example/" in
    "$writable"/*) ;;
    *) fail "the set-up file's $variable=$example is outside logtally@bbs.service's ReadWritePaths=$writable" ;;
  esac
done
if command -v systemd-analyze >/dev/null; then
  # An instance, for the user bbs, beside the plain units.
  mkdir "$work/units"
  cp "$units"/logtally* "$work/units/"
  (cd "$work/units" && MANPATH=$root/usr/share/man systemd-analyze verify logtally.service logtally.timer \
     ./logtally@bbs.service ./logtally@bbs.timer) || fail "systemd-analyze verify finds fault with the units"
  echo "check-package: systemd-analyze verify: the units and the timers are clean"
  # At most 5.0 ("OK"); the figure is the last line's.
  (cd "$work/units" && systemd-analyze security --offline=true --threshold=50 ./logtally@bbs.service \
     >"$work/security" 2>&1) || { cat "$work/security"; fail "logtally@bbs.service is exposed more than 5.0"; }
  echo "check-package: $(tail -n 1 "$work/security")"
else
  echo "check-package: systemd-analyze is not installed: the units are not verified"
fi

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

# The set-up file as the sysop edits it: every example taken in, the drive
# moved to a sample tree, the user the one who owns it.
set_up() {  # sample tree, user; writes $work/default
  sed -e '/^#LOGTALLY_BINKD_LOG=/d' -e '/^#LOGTALLY_ALSO=/d' -e 's/^#\([A-Z_]*=\)/\1/' -e "s|/srv/bbs/c|$1|g" -e "s|^LOGTALLY_USER=.*|LOGTALLY_USER=$2|" \
    "$defaults" >"$work/default"
}
in_root() {  # a file of the package with its paths moved into the unpacked root
  sed -e "s|/etc/default/logtally|$work/default|g" -e "s|/usr/bin/logtally|$root/usr/bin/logtally|g" "$1"
}

# A service's command line as systemd runs it: the set-up file's variables
# in the environment, each ${NAME} replaced by its value as one word, in /.
# Both need root: logtally.service's runuser becomes the user of
# LOGTALLY_USER, and logtally@nobody.service runs as nobody (User=%i).
run_unit() {  # unit file, sample tree, what starts the command as User= would
  local file=$1 tree=$2
  shift 2
  "$build/make_sample_bbs" "$tree" >/dev/null
  chown -R nobody:nogroup "$(dirname "$tree")"
  chmod 755 "$(dirname "$tree")"
  set_up "$tree" nobody
  read -ra words <<<"$(in_root "$file" | sed -n 's/^ExecStart=//p')"
  (
    set -a
    . "$work/default"
    set +a
    command=()
    for word in "${words[@]}"; do
      while [[ $word =~ \$\{([A-Za-z_][A-Za-z0-9_]*)\} ]]; do
        word=${word/"${BASH_REMATCH[0]}"/"${!BASH_REMATCH[1]}"}
      done
      command+=("$word")
    done
    cd /
    "$@" "${command[@]}" >/dev/null
  ) || fail "$(basename "$file")'s command failed: ${words[*]}"
  [ "$(stat -c %U "$tree/RA/TXT/LOGTALLY.ASC")" = nobody ] ||
    fail "$(basename "$file") did not run the program as nobody"
  same_bulletin "$(basename "$file") (as nobody)" "$tree"
}
if [ "$(id -u)" = 0 ]; then
  run_unit "$unit" "$work/service/c"
  run_unit "$template" "$work/template/c" runuser -u nobody --
else
  echo "check-package: not root: the services' commands (as another user) are not run"
fi

# The package's own test (debian/tests), on this machine: autopkgtest's
# null runner installs the package here, so only as root, and the package
# is removed again unless it was installed before.
if [ "$(id -u)" = 0 ] && command -v autopkgtest >/dev/null; then
  echo "=== autopkgtest $(basename "$deb") -- null"
  installed_before=$(dpkg-query -W -f='${Status}' logtally 2>/dev/null || true)
  code=0
  autopkgtest "$deb" "$work/tests-src" -- null >"$work/autopkgtest.log" 2>&1 || code=$?
  if [[ $installed_before != *"install ok installed"* ]]; then dpkg --purge logtally >/dev/null 2>&1 || true; fi
  [ "$code" = 0 ] || { tail -40 "$work/autopkgtest.log"; fail "autopkgtest failed ($code)"; }
  grep -E '^sample-bbs +PASS' "$work/autopkgtest.log" || fail "autopkgtest ran no test sample-bbs"
else
  echo "check-package: not root or no autopkgtest: the package's own test is not run"
fi

# The cron line, run as cron would run its command (with sh), as this user.
"$build/make_sample_bbs" "$work/cron/c" >/dev/null
set_up "$work/cron/c" "$(id -un)"
command=$(in_root "$root/usr/share/doc/logtally/examples/cron.d/logtally" | grep -E '^[0-9*]' |
          sed -E 's/^([^ ]+ +){6}//')
(cd / && env -i PATH=/usr/bin:/bin sh -c "$command") || fail "the cron line failed: $command"
same_bulletin "examples/cron.d/logtally" "$work/cron/c"

# The dosemu2 wrapper that the DOS event batch calls.
"$build/make_sample_bbs" "$work/dosemu/c" >/dev/null
set_up "$work/dosemu/c" "$(id -un)"
in_root "$root/usr/share/doc/logtally/examples/dosemu2/logtally-event" >"$work/logtally-event"
code=0
(cd / && sh "$work/logtally-event" >"$work/event.out") || code=$?
[ "$code" = 0 ] || fail "examples/dosemu2/logtally-event ended with $code"
if grep -q $'\e' "$work/event.out"; then fail "logtally-event wrote escape sequences"; fi
same_bulletin "examples/dosemu2/logtally-event" "$work/dosemu/c"

echo "=== cpack -G TGZ (the static programs)"
rm -f "$build"/logtally-*.tar.gz
(cd "$build" && cpack -G TGZ >/dev/null)
tarball=$(ls "$build"/logtally-*-linux-*.tar.gz)
echo "$tarball"
mkdir "$work/tarball"
tar -xzf "$tarball" -C "$work/tarball" --strip-components=1
for path in bin/logtally bin/logtally286 etc/default/logtally share/doc/logtally/LICENSE \
            share/man/man1/logtally.1.gz share/doc/logtally/examples/systemd/logtally.service; do
  [ -e "$work/tarball/$path" ] || fail "the tarball has no $path"
done
for doc in README.md docs/*.md docs/*.png; do
  [ -e "$work/tarball/share/doc/logtally/$doc" ] || fail "the tarball has no share/doc/logtally/$doc"
done
if readelf -d "$work/tarball/bin/logtally" 2>/dev/null | grep -q NEEDED; then
  echo "check-package: this toolchain links the tarball's programs dynamically (no static libtinfo or static-pie)"
else
  echo "check-package: the tarball's programs are static"
fi
