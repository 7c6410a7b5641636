#!/usr/bin/env bash
# Fails when an include in src/ runs against the layers' order:
#   base <- platform <- activity, nodelist <- report <- run <- main
# A layer includes only itself and the layers below it; activity and
# nodelist do not include each other; only platform/posix/ and
# platform/windows/ include the host's own headers, and nothing outside
# them includes them.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    base) echo 0 ;;
    platform) echo 1 ;;
    activity | nodelist) echo 2 ;;
    report) echo 3 ;;
    run) echo 4 ;;
    *) echo 5 ;;
  esac
}

host_headers='unistd\.h|fcntl\.h|dirent\.h|signal\.h|termios\.h|term\.h|curses\.h|ncurses\.h|sys/[a-z_]+\.h|windows\.h|winbase\.h|io\.h|direct\.h'
bad=0
while IFS= read -r file; do
  dir=${file%%/*}
  [ "$dir" = "$file" ] && dir=main
  case "$file" in
    platform/posix/*) host=posix ;;
    platform/windows/*) host=windows ;;
    *) host= ;;
  esac
  while IFS=: read -r line target; do
    tdir=${target%%/*}
    if [ "$(rank "$tdir")" -gt "$(rank "$dir")" ] ||
       { [ "$(rank "$dir")" = 2 ] && [ "$tdir" != "$dir" ] && [ "$(rank "$tdir")" = 2 ]; }; then
      echo "src/$file:$line: includes \"$target\", which is not below $dir" >&2
      bad=1
    fi
    case "$target" in
      platform/posix/* | platform/windows/*)
        if [ -z "$host" ] || [ "${target#platform/$host/}" = "$target" ]; then
          echo "src/$file:$line: includes \"$target\" from outside its host folder" >&2
          bad=1
        fi ;;
    esac
  done < <(grep -n '^#include "' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
  if [ -z "$host" ] && grep -nE "^#include <($host_headers)>" "$file" >/dev/null; then
    grep -nE "^#include <($host_headers)>" "$file" | sed "s#^#src/$file:#; s#\$# (a host header outside platform/posix/ or platform/windows/)#" >&2
    bad=1
  fi
done < <(find . -name '*.h' -o -name '*.cc' | sed 's#^\./##' | sort)

if [ "$bad" = 0 ]; then echo "layers: every include runs downwards"; fi
exit "$bad"
