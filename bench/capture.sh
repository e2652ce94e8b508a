#!/usr/bin/env bash
# Capture speed, side by side in one run: the desktop hot key -> capture
# document written -> tab added inside the program (its first capture after
# start-up and the steady ones), and scrot -o -q 99 as a whole process on
# the same screen, rounds taking turns; on 1920x1080 and 3840x2160 displays
# showing a window of text and a photo-like picture.  Then capture_bench's
# side-by-side of the ways of getting a frame's memory, on the same screen.
#   bench/capture.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR: a Release build with -DPICTAVO_BUILD_BENCH=ON (targets pictavo
# and capture_bench).  Needs (all in scripts/setup.sh): Xvfb, openbox and
# trayer (scripts/xsession.sh), xterm, ImageMagick (convert, display),
# xdotool, scrot, python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
rounds=${2:-10}
work=$(mktemp -d)
state=$work/xsession
cleanup() {
  "$root/scripts/xsession.sh" stop "$state" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A photo-like picture: blurred fractal noise, every pixel different.
convert -size 1400x1000 plasma:fractal -blur 0x1 "$work/photo.png"

for size in 1920x1080 3840x2160; do
  display=$("$root/scripts/xsession.sh" start "$state" "$size")
  run=$work/$size
  mkdir -p -m 700 "$run" "$run/run" "$run/tmp"
  (
    export DISPLAY=$display HOME=$run XDG_CONFIG_HOME=$run/.config XDG_RUNTIME_DIR=$run/run TMPDIR=$run/tmp
    # Text on the left, the picture on the right, both still while we measure.
    xterm -geometry 120x60+0+0 -e 'cat /usr/share/common-licenses/GPL-3; sleep 600' >/dev/null 2>&1 &
    display -geometry +760+40 "$work/photo.png" >/dev/null 2>&1 &
    sleep 2
    PICTAVO_SPLASH_MS=0 PICTAVO_CAPTURE_TIMING=1 "$build/bin/pictavo" 2>"$run/timing.log" &
    pid=$!
    sleep 3
    : >"$run/scrot.txt"
    for i in $(seq 1 "$rounds"); do
      xdotool key ctrl+F2
      sleep 1.5
      start=$EPOCHREALTIME
      scrot -o -q 99 "$run/scrot.jpg"
      echo "$start $EPOCHREALTIME" >>"$run/scrot.txt"
      sleep 0.5
    done
    kill $pid
    wait $pid 2>/dev/null || true
    echo "== $size"
    grep '^capture' "$run/timing.log" | head -n1 | sed 's/^/   first: /'
    python3 - "$run/timing.log" "$run/scrot.txt" <<'PY'
import re, statistics, sys
lines = [l for l in open(sys.argv[1]) if l.startswith("capture")]
def phases(line):
    return {k: float(v) for k, v in re.findall(r"(\w[\w ]*?) ([\d.]+) ms", line.split(": ", 1)[1])}
runs = [phases(l) for l in lines]
scrot = [(float(b) - float(a)) * 1e3 for a, b in (l.split() for l in open(sys.argv[2]))]
if not runs:
    sys.exit("   no captures reported")
s = statistics.median(scrot)
steady = runs[1:] or runs
print(f"   {'':38}{'ms':>8}{'x scrot':>10}")
print(f"   {'scrot -o -q 99, median':38}{s:8.1f}{1:10.2f}")
print(f"   {'pictavo first capture, tab added':38}{runs[0]['tab added']:8.1f}{runs[0]['tab added'] / s:10.2f}")
for phase in ("grabbed", "encoded", "document written", "tab added"):
    m = statistics.median(r[phase] for r in steady)
    print(f"   {'pictavo steady median, ' + phase:38}{m:8.1f}{m / s:10.2f}")
PY
    echo "== $size: frame memory and capture parts side by side (capture_bench)"
    "$build/bench/capture_bench" "$rounds" 2>/dev/null | sed 's/^/   /'
  )
  "$root/scripts/xsession.sh" stop "$state"
done
