#!/usr/bin/env bash
# The man pages format without a warning, and the pictures of the README and
# docs/pictures.md are the ones the program draws now:
# scripts/render-pictures.sh makes them afresh, and they must be PNGs of the
# PC's 80-column screen equal to those in docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "check-docs: $*" >&2; exit 1; }

for page in man/*.1 man/*.1.in; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "check-docs: man pages format without warnings"

out=$(mktemp -d /tmp/logtally-docs.XXXXXX)
trap 'rm -rf "$out"' EXIT
bash scripts/render-pictures.sh "$out"
for picture in bulletin-page-1 bulletin-page-2 bulletin-page-3 window-phase; do
  png=$out/$picture.png
  [ -s "$png" ] || fail "render-pictures.sh made no $picture.png"
  info=$(file -b "$png")
  case "$info" in
    "PNG image data, 640 x "*) ;;
    *) fail "$picture.png is not a PNG 640 pixels wide: $info" ;;
  esac
  cmp -s "$png" "docs/$picture.png" ||
    fail "docs/$picture.png is not the picture the program draws now: run scripts/render-pictures.sh and commit docs/"
done
# The web page's picture depends on the machine's fonts: it is checked for
# its size only.
case "$(file -b "$out/bulletin-web.png")" in
  "PNG image data, 820 x 1060,"*) ;;
  *) fail "bulletin-web.png is not the 820 x 1060 picture of LOGTALLY.HTM" ;;
esac
[ -s docs/bulletin-web.png ] || fail "docs/bulletin-web.png is missing: run scripts/render-pictures.sh"
case "$(file -b "$out/window-phase.png")" in
  "PNG image data, 640 x 400,"*) ;;
  *) fail "window-phase.png is not the 80x25 screen (640 x 400)" ;;
esac
echo "check-docs: the pictures in docs/ are those the program draws"
