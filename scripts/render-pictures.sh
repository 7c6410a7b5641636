#!/usr/bin/env bash
# Renders the pictures of the README and docs/pictures.md from the sample BBS:
#
#   bulletin-page-1.png .. -3.png  the three pages of LOGTALLY.ANS, cut at
#                                  each clear-screen sequence (ESC [2J)
#   window-phase.png               the 80x25 terminal while the run is inside
#                                  its windows, captured with its colours
#   bulletin-web.png               LOGTALLY.HTM (--also html) as headless
#                                  Chromium shows it, blink held steady
#
#   scripts/render-pictures.sh [OUTPUT_DIR]   (default: docs)
#
# Both go through ansilove, which draws CP437 text with ANSI colours in the
# PC's own 8x16 font. The terminal is a detached tmux pane of 80x25 on a
# private server; the run is held inside its windows by a nodelist file that
# is a named pipe (the name lookups wait at its open) until the pane has
# been captured. The capture, UTF-8 glyphs and SGR sequences, is turned back
# into CP437 bytes and plain DOS colour sequences, one cursor position per
# row. The web page is drawn in whatever monospace font the machine has
# (DejaVu Sans Mono from fonts-dejavu-core here), so its picture may differ
# in its pixels from one machine to another. Needs the build directory
# `build` (made here when missing), tmux, ansilove, perl, iconv and
# chromium.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$repo/docs}" && cd "${1:-$repo/docs}" && pwd)
build=$repo/build
for tool in tmux ansilove perl iconv chromium; do
  command -v "$tool" >/dev/null || { echo "render-pictures: $tool is not installed (.ci/install-deps.sh test)" >&2; exit 1; }
done
if [ ! -x "$build/logtally" ] || [ ! -x "$build/make_sample_bbs" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target logtally make_sample_bbs >/dev/null
fi

work=$(mktemp -d /tmp/logtally-pictures.XXXXXX)
socket=logtally-pictures-$$
holder=
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The bulletin: a plain run on the sample BBS, its .ANS cut into pages. The
# byte 0x01 after "To Continue:" is RemoteAccess's wait for Enter, which a
# caller never sees; it is left out of the picture.
"$build/make_sample_bbs" "$work/bbs" >/dev/null
(cd "$work" && LOGTALLY_DRIVE_C="$work/bbs" LOGTALLY='C:\RA' DB='C:\DB' "$build/logtally" --also html >/dev/null)
perl -e '
  local $/; my $ans = <STDIN>; $ans =~ s/\x01//g;
  my @pages = grep { length } split /(?=\e\[2J)/, $ans;
  die "render-pictures: LOGTALLY.ANS has " . @pages . " pages, not 3\n" unless @pages == 3;
  for my $n (1 .. 3) {
    open my $f, ">", "$ARGV[0]/page-$n.ans" or die; binmode $f; print $f $pages[$n - 1];
  }' "$work" <"$work/bbs/RA/TXT/LOGTALLY.ANS"
for n in 1 2 3; do
  ansilove -q -o "$out/bulletin-page-$n.png" "$work/page-$n.ans"
done

# The web page, wide enough for its 80 columns.
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --force-prefers-reduced-motion \
  --user-data-dir="$work/chromium" --window-size=820,1060 --screenshot="$out/bulletin-web.png" \
  "file://$work/bbs/RA/TXT/LOGTALLY.HTM" >/dev/null 2>&1
[ -s "$out/bulletin-web.png" ] || { echo "render-pictures: chromium made no picture of LOGTALLY.HTM" >&2; exit 1; }

# The window phase: the run held at its report stage by the report
# directory's lock, taken here as another run takes it (flock on the
# directory) and given up once the pane is captured. flock(1) holds it
# while its command, a sleep that has written its process id, runs.
"$build/make_sample_bbs" "$work/held" >/dev/null
flock -x "$work/held/RA/TXT" sh -c 'echo $$ >"$1.new" && mv "$1.new" "$1" && exec sleep 600' sh "$work/locked" &
for _ in $(seq 200); do [ -s "$work/locked" ] && break; sleep 0.05; done
[ -s "$work/locked" ] || { echo "render-pictures: the report directory's lock was not taken" >&2; exit 1; }
holder=$(cat "$work/locked")
cat >"$work/run.sh" <<EOF
cd '$work'
env -u NO_COLOR LOGTALLY_DRIVE_C='$work/held' LOGTALLY='C:\\RA' DB='C:\\DB' '$build/logtally'
echo \$? >'$work/status'
exec sleep 600
EOF
printf 'set -g status off\nset -g default-terminal screen\n' >"$work/tmux.conf"
tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s run "sh '$work/run.sh'"
held=no
for _ in $(seq 200); do
  [ -e "$work/status" ] && break
  pane=$(tmux -L "$socket" capture-pane -p -t run 2>/dev/null) || pane=
  if [[ $pane == *" Writing report files: "* ]]; then
    sleep 0.3   # the run waits for the lock
    held=yes
    break
  fi
  sleep 0.05
done
[ "$held" = yes ] || { echo "render-pictures: the run did not stay inside its windows" >&2; exit 1; }
tmux -L "$socket" capture-pane -p -e -N -t run >"$work/pane.txt"
kill "$holder"
holder=
for _ in $(seq 1000); do
  [ -e "$work/status" ] && break
  sleep 0.05
done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] ||
  { echo "render-pictures: the held run did not end with 0" >&2; exit 1; }

# The pane's SGR state is kept from cell to cell and row to row; each run of
# text goes out as ESC [0;(1;)3f;4bm with the DOS colour (bright
# foregrounds as bold, the terminal's own colours as light grey on black).
perl -e '
  my ($fg, $bg, $rev) = (-1, -1, 0);
  my $row = 0;
  while (my $line = <STDIN>) {
    chomp $line;
    last if ++$row > 25;
    print "\e[$row;1H";
    while (length $line) {
      if ($line =~ s/^\e\[([0-9;:]*)m//) {
        my @p = map { $_ eq "" ? 0 : $_ } split /;/, $1, -1;
        @p = (0) unless @p;
        while (@p) {
          my $p = shift @p;
          if ($p == 0) { ($fg, $bg, $rev) = (-1, -1, 0) }
          elsif ($p == 7) { $rev = 1 } elsif ($p == 27) { $rev = 0 }
          elsif ($p >= 30 && $p <= 37) { $fg = $p - 30 } elsif ($p == 39) { $fg = -1 }
          elsif ($p >= 40 && $p <= 47) { $bg = $p - 40 } elsif ($p == 49) { $bg = -1 }
          elsif ($p >= 90 && $p <= 97) { $fg = $p - 82 }
          elsif ($p >= 100 && $p <= 107) { $bg = $p - 92 }
          elsif (($p == 38 || $p == 48) && @p >= 2 && $p[0] == 5) {
            shift @p; my $c = shift @p; $c = 7 if $c > 15;
            if ($p == 38) { $fg = $c } else { $bg = $c }
          }
        }
      } elsif ($line =~ s/^\e\[[0-9;]*[A-Za-z]//) {
      } elsif ($line =~ s/^([^\e]+)//) {
        my ($f, $b) = ($fg < 0 ? 7 : $fg, $bg < 0 ? 0 : $bg);
        ($f, $b) = ($b, $f) if $rev;
        my $sgr = "0" . ($f > 7 ? ";1" : "") . ";3" . ($f % 8) . ";4" . ($b % 8);
        print "\e[${sgr}m$1";
      } else {
        substr($line, 0, 1) = "";
      }
    }
  }' <"$work/pane.txt" | iconv -f UTF-8 -t CP437 >"$work/window-phase.ans"
grep -q -a ' Do NOT disturb! ' "$work/window-phase.ans" ||
  { echo "render-pictures: the captured pane shows no status window" >&2; exit 1; }
ansilove -q -o "$out/window-phase.png" "$work/window-phase.ans"
echo "render-pictures: bulletin-page-1.png, -2.png, -3.png, bulletin-web.png and window-phase.png in $out"
