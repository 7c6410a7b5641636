#!/usr/bin/env bash
# Installs the Debian packages that are missing, in two sets:
#
#   .ci/install-deps.sh build   what building the program needs: a compiler,
#                               CMake, ncurses and nlohmann-json (the day
#                               files' reader; scripts/run-sample.sh)
#   .ci/install-deps.sh test    the build set and what the tests and CI need:
#                               GoogleTest, tmux, clang for fuzzing, groff for
#                               the man pages, ansilove for the pictures,
#                               dpkg-dev and file for the .deb, binkd for
#                               real mail sessions, strace and e2fsprogs for
#                               the system-call tests, libfaketime for a
#                               run across midnight, the parsers and the
#                               browser that read LOGTALLY.HTM and
#                               LOGTALLY.JSN back, debhelper, lintian and
#                               systemd (systemd-analyze) and autopkgtest
#                               for the Debian package's build and checks
#                               (the default)
#   .ci/install-deps.sh windows the Windows build and its tests
#                               (scripts/build-windows.sh, .ci/windows.sh):
#                               the mingw-w64 compilers, GoogleTest's source,
#                               nlohmann-json (header-only, the day files'
#                               reader), groff for the packaged man pages,
#                               and wine
#   .ci/install-deps.sh arm     the ARM builds and their tests
#                               (scripts/build-arm.sh, .ci/arm.sh): the
#                               cross compilers, the targets' ncurses and
#                               C++ library through multiarch, GoogleTest's
#                               source, qemu-user, nlohmann-json (the day
#                               files' reader, header-only), the HTML
#                               parser of the report tests, and what the
#                               cross-built .debs need
set -euo pipefail
build_packages=(cmake g++ make libncurses-dev nlohmann-json3-dev)
test_packages=(libgtest-dev libgmock-dev tmux clang-14 libclang-rt-14-dev time
               groff-base ansilove dpkg-dev file)
# A real mailer for the binkd log's tests.
test_packages+=(binkd)
# The system-call tests: strace's fault injection, an ext4 image for the power cut.
test_packages+=(strace e2fsprogs)
# A clock set at will for a run of the dynamically linked program (a run
# across midnight).
test_packages+=(libfaketime)
# The HTML5 parser and the browser of the optional report files' tests (the
# JSON parser is in the build set).
test_packages+=(libgumbo-dev chromium fonts-dejavu-core)
# The Debian package's build (dpkg-buildpackage) and its checks, its own
# test (autopkgtest) included.
test_packages+=(debhelper lintian systemd autopkgtest)
windows_packages=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest
                  nlohmann-json3-dev groff-base wine wine64)
# The targets' libraries come from their own architectures' packages.
arm_architectures=(arm64 armhf)
arm_packages=(cmake make file g++-aarch64-linux-gnu g++-arm-linux-gnueabihf googletest qemu-user
              libncurses-dev:arm64 libncurses-dev:armhf libstdc++6:arm64 libstdc++6:armhf
              libgumbo-dev:arm64 libgumbo-dev:armhf nlohmann-json3-dev
              crossbuild-essential-arm64 crossbuild-essential-armhf dpkg-dev debhelper lintian)
case "${1:-test}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  arm) packages=("${arm_packages[@]}") ;;
  *) echo "usage: $0 [build|test|windows|arm]" >&2; exit 64 ;;
esac
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Debian's binkd starts a daemon with its stock configuration, listening on
# every address, when it is installed; the tests run binkds of their own on
# localhost. Stop and disable the packaged one, here and wherever it had
# been started before.
quiet_binkd() {
  installed binkd || return 0
  if [ -d /run/systemd/system ]; then
    systemctl disable --now binkd.service >/dev/null 2>&1 || true
  else
    update-rc.d binkd disable >/dev/null 2>&1 || true
    if [ -x /etc/init.d/binkd ]; then /etc/init.d/binkd stop >/dev/null 2>&1 || true; fi
  fi
  # Where an inetd is installed, the postinst adds a binkp line to it too.
  if command -v update-inetd >/dev/null; then update-inetd --disable binkp >/dev/null 2>&1 || true; fi
  if pid=$(cat /run/ftn/binkd.pid 2>/dev/null) && kill -0 "$pid" 2>/dev/null; then
    echo "install-deps: the packaged binkd (pid $pid) still runs" >&2
    return 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  if [ "$(id -u)" = 0 ]; then quiet_binkd; fi
  exit 0
fi
if [ "$(id -u)" != 0 ]; then
  echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ "${1:-test}" = arm ]; then
  for arch in "${arm_architectures[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
  done
fi
# No service starts while the packages are installed: invoke-rc.d asks
# policy-rc.d, and 101 is "action forbidden". A policy-rc.d the machine has
# already (a container's, say) is left as it is; one made here is removed
# afterwards. Whatever starts all the same is stopped by quiet_binkd.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# made by LOGTALLY'"'"'s .ci/install-deps.sh for one install\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  trap 'if grep -q "LOGTALLY.s .ci/install-deps.sh" "$policy" 2>/dev/null; then rm -f "$policy"; fi' EXIT
fi
# Another install on the machine holds dpkg's lock a while: wait for it.
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
quiet_binkd
