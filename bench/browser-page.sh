#!/usr/bin/env bash
# Whole-page capture speed on the browser hot key, side by side in one run:
# Ctrl+F3 over a Chromium window showing a page ten views tall at 1920x1080
# -> tab added inside the program, against the browser's own full-page
# capture (Page.captureScreenshot with captureBeyondViewport) of the same
# page, rounds taking turns; once with a DevTools port and once without
# (the scroll-and-stitch way).
#   bench/browser-page.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR: a build holding bin/pictavo (Release for figures to quote).
# Needs (all in scripts/setup.sh): Xvfb, openbox and trayer
# (scripts/xsession.sh), chromium, xdotool, python3, node.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
rounds=${2:-5}
work=$(mktemp -d)
state=$work/xsession
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  "$root/scripts/xsession.sh" stop "$state" 2>/dev/null || true
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# Numbered rows, each of its own colour, ten views of 1080 pixels.
python3 - "$work/page.html" <<'PY'
import sys
rows = "".join(f"<div style='height:54px;background:hsl({i * 37 % 360},60%,{40 + i % 3 * 15}%)'>row {i}</div>"
               for i in range(200))
open(sys.argv[1], "w").write(f"<!DOCTYPE html><title>Bench page</title><body style='margin:0'>{rows}</body>")
PY

# The browser's own full-page capture over its DevTools port, in ms.
cat >"$work/reference.js" <<'JS'
const port = require('fs').readFileSync(process.argv[2], 'utf8').split('\n')[0];
(async () => {
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const ws = new WebSocket(list.find(t => t.type === 'page').webSocketDebuggerUrl);
  await new Promise(r => ws.onopen = r);
  const t0 = performance.now();
  ws.send(JSON.stringify({id: 1, method: 'Page.captureScreenshot',
                          params: {format: 'png', captureBeyondViewport: true}}));
  await new Promise(r => ws.onmessage = r);
  console.log((performance.now() - t0).toFixed(1));
  ws.close();
})();
JS

display=$("$root/scripts/xsession.sh" start "$state" 1920x1080)
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
  XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
mkdir -p -m 700 "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
PICTAVO_SPLASH_MS=0 PICTAVO_CAPTURE_TIMING=1 "$build/bin/pictavo" 2>"$work/timing.log" &
pids+=($!)
sleep 3
sandbox=(); [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)

for way in devtools generic; do
  port=(); [ $way = devtools ] && port=(--remote-debugging-port=0)
  chromium "${sandbox[@]}" "${port[@]}" --user-data-dir="$work/profile-$way" --no-first-run \
    --no-default-browser-check --disable-gpu --test-type --force-device-scale-factor=1 \
    --window-position=0,0 --window-size=1920,1080 "file://$work/page.html" >/dev/null 2>&1 &
  pids+=($!)
  sleep 5
  window=$(xdotool search --sync --name 'Bench page' | head -n1)
  : >"$work/reference-$way.txt"
  before=$(grep -c '^capture' "$work/timing.log" || true)
  for i in $(seq 1 "$rounds"); do
    xdotool windowactivate --sync "$window"
    sleep 0.5
    xdotool key ctrl+F3
    # The program comes to the front once the tab is added.
    for _ in $(seq 1 600); do
      [ "$(grep -c '^capture' "$work/timing.log" || true)" -gt "$before" ] && break
      sleep 0.1
    done
    before=$(grep -c '^capture' "$work/timing.log" || true)
    if [ $way = devtools ]; then
      node --experimental-websocket "$work/reference.js" "$work/profile-$way/DevToolsActivePort" \
        2>/dev/null >>"$work/reference-$way.txt"
    fi
  done
  grep '^capture' "$work/timing.log" | tail -n "$rounds" >"$work/runs-$way.txt"
  grep "^page $way" "$work/timing.log" | tail -n1 >"$work/tiles-$way.txt" || true
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
done

python3 - "$work" <<'PY'
import re, statistics, sys
work = sys.argv[1]
def runs(way):
    out = []
    for line in open(f"{work}/runs-{way}.txt"):
        size = re.search(r"capture (\d+)x(\d+)", line)
        tab = float(re.search(r"tab added ([\d.]+) ms", line).group(1))
        out.append((tab, int(size.group(1)), int(size.group(2))))
    return out
ref = [float(l) for l in open(f"{work}/reference-devtools.txt") if l.strip()]
r = statistics.median(ref) if ref else float("nan")
print(f"{'':48}{'ms':>9}{'x browser':>11}")
print(f"{'browser full-page screenshot, median':48}{r:9.1f}{1:11.2f}")
for way in ("devtools", "generic"):
    rs = runs(way)
    if not rs:
        print(f"{way}: no captures reported"); continue
    m = statistics.median(t for t, _, _ in rs)
    w, h = rs[0][1], rs[0][2]
    tiles = re.findall(r"(\d+) tiles", open(f"{work}/tiles-{way}.txt").read())
    n = int(tiles[0]) if tiles else 0
    per = f", {m / n:.1f} ms per tile ({n} tiles)" if n else ""
    print(f"{'pictavo ' + way + ', hot key to tab added, median':48}{m:9.1f}{m / r:11.2f}   ({w}x{h}{per})")
PY
