#!/usr/bin/env bash
# Peak memory of the real program holding ten 3840x2160 documents in tabs,
# against the size of one decoded frame (3840 x 2160 x 4 bytes = 31.6 MiB).
#   bench/tabs-memory.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
state=$work/xsession
trap '"$root/scripts/xsession.sh" stop "$state"; rm -rf "$work"' EXIT
export DISPLAY=$("$root/scripts/xsession.sh" start "$state" 1920x1080)
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"
export PICTAVO_SPLASH_MS=0

# A screenshot-like picture: flat panels and lots of text.
convert -size 3840x2160 xc:'#f3f4f6' -fill '#1e293b' -draw 'rectangle 0,0 3840,90' \
  -fill '#ffffff' -draw 'rectangle 60,150 1860,2100' -draw 'rectangle 1980,150 3780,2100' \
  -fill '#334155' -pointsize 22 \
  -annotate +90+220 "$(for i in $(seq 1 70); do echo "Line $i of the report: totals, margins and the figures for March $i"; done)" \
  -annotate +2010+220 "$(for i in $(seq 1 70); do echo "Build $i passed in $((i * 7)) s on runner-$((i % 5)) with 1$i tests"; done)" \
  "$work/frame.bmp"
files=()
for i in $(seq 1 10); do
  "$build/bin/pictavo" --convert "$work/frame.bmp" "$work/doc$i.pv"
  files+=("$work/doc$i.pv")
done

"$build/bin/pictavo" "${files[@]}" &
pid=$!
sleep 8
hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
kill $pid
wait $pid 2>/dev/null || true

"$build/bin/pictavo" --convert "$work/frame.bmp" "$work/one.pv"
"$build/bin/pictavo" "$work/one.pv" &
pid=$!
sleep 5
one=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
kill $pid
wait $pid 2>/dev/null || true

frame=$((3840 * 2160 * 4 / 1024))
echo "one tab: peak ${one} KiB; ten tabs: peak ${hwm} KiB, resident ${rss} KiB"
echo "per extra tab: $(( (hwm - one) / 9 )) KiB = $(awk "BEGIN {printf \"%.2f\", ($hwm - $one) / 9 / $frame}") frames of ${frame} KiB"
