#!/bin/sh
# The viewer opening a Zip of ten 3840 x 2160 captures: its thumbnails
# against unzip -p and djpeg -scale 1/8 as processes, time and peak memory.
# Usage: bench/viewer.sh BUILD_DIR
set -eu
bench="$1/bench/viewer_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" make "$work"
ls -l "$work/shots.zip"
tools="for e in \$(unzip -Z1 $work/shots.zip); do unzip -p $work/shots.zip \$e | djpeg -scale 1/8 >/dev/null; done"
hyperfine --warmup 1 --runs 10 "$bench open $work/shots.zip" "sh -c '$tools'"
echo "peak memory (KB), viewer:"
/usr/bin/time -f %M "$bench" open "$work/shots.zip"
echo "peak memory (KB), the largest of the tool processes:"
for e in $(unzip -Z1 "$work/shots.zip"); do
    /usr/bin/time -f %M sh -c "unzip -p $work/shots.zip $e | djpeg -scale 1/8 >/dev/null"
done 2>&1 | sort -n | tail -1
