#!/usr/bin/env bash
# Pictures in and out: JPEG encode time and size with 4:2:0 against 4:4:4
# chroma on a 1920 x 1080 text screen and photo (in process), and the PNG
# export of a 4K tab as a whole process against ImageMagick's convert
# writing the same PNG from the same pixels, in turns (A B A B), with the
# median of the pair ratios.
#   bench/formats.sh [BENCH_BUILD_DIR]     (a Release build with -DPICTAVO_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/document_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$bench" --benchmark_filter='EncodeChroma|ExportPng' --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true

"$bench" --write-ppm "$work/shot.ppm"
runs=${RUNS:-9}
for i in $(seq "$runs"); do
  a=$( { /usr/bin/time -f %e "$bench" --export-png "$work/shot.ppm" "$work/ours.png" ; } 2>&1 )
  b=$( { /usr/bin/time -f %e convert "$work/shot.ppm" "$work/convert.png" ; } 2>&1 )
  echo "$a $b"
done > "$work/pairs.txt"
python3 - "$work" <<'PY'
import os, statistics, sys
work = sys.argv[1]
pairs = [tuple(map(float, l.split()[-2:])) for l in open(f"{work}/pairs.txt")]
ours, theirs = [a for a, _ in pairs], [b for _, b in pairs]
ratios = [a / b for a, b in pairs]
size = lambda f: os.path.getsize(f"{work}/{f}") / 1024
print(f"\n4K PNG export, whole process, {len(pairs)} pairs (s):")
print(f"  ours    median {statistics.median(ours):.3f}  min {min(ours):.3f}  max {max(ours):.3f}"
      f"  {size('ours.png'):.0f} KiB")
print(f"  convert median {statistics.median(theirs):.3f}  min {min(theirs):.3f}  max {max(theirs):.3f}"
      f"  {size('convert.png'):.0f} KiB")
print(f"  ratio ours/convert: median {statistics.median(ratios):.2f}  min {min(ratios):.2f}  max {max(ratios):.2f}")
PY
