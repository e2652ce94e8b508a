#!/usr/bin/env bash
# Capture speed: hot key -> capture document written -> tab added, inside
# the program, on 1920x1080 and 3840x2160 displays; beside it the whole
# process times of scrot (quality 99) and xwd for the same screens.
#   bench/capture.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-10}
for size in 1920x1080 3840x2160; do
  work=$(mktemp -d)
  state=$work/xsession
  display=$("$root/scripts/xsession.sh" start "$state" "$size")
  (
    export DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"
    # Something to look at: a window full of text, still while we measure.
    xterm -geometry 200x60+0+0 -e 'cat /usr/share/common-licenses/GPL-3; sleep 600' >/dev/null 2>&1 &
    sleep 2
    PICTAVO_SPLASH_MS=0 PICTAVO_CAPTURE_TIMING=1 "$build/bin/pictavo" 2>"$work/timing.log" &
    pid=$!
    sleep 2
    for i in $(seq 1 "$rounds"); do
      xdotool key ctrl+F2
      sleep 1.2
    done
    echo "== $size: pictavo (in the program, per capture)"
    grep '^capture' "$work/timing.log" | sed 's/^/   /'
    kill $pid; wait $pid 2>/dev/null || true
    echo "== $size: whole processes"
    hyperfine --warmup 2 --runs "$rounds" -N "scrot -o -q 99 $work/x.jpg" "xwd -root -silent -out $work/x.xwd" 2>&1 |
      grep -E 'Benchmark|Time' | sed 's/^/   /'
  )
  "$root/scripts/xsession.sh" stop "$state"
  rm -rf "$work"
done
