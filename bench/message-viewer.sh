#!/usr/bin/env bash
# The message viewer opening one Zip of 100 flat 16384 x 8192 JPEGs, now and
# the old way (a model of it, see MessageViewerBench.cpp): time to the first
# paint, the longest pause of the event loop, and the peak resident memory;
# then 2,000 flat 4000 x 3000 pictures in one Zip the same way.
#   bench/message-viewer.sh [BUILD_DIR]     (a build with -DPICTAVO_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/message_viewer_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$bench" make "$work/data"
for round in 1 2; do
  "$bench" open "$work/data"
  "$bench" old "$work/data"
done

echo "2,000 pictures of 4000 x 3000:"
rm -rf "$work/data"
"$bench" make "$work/many" 2000 4000 3000
"$bench" open "$work/many"
"$bench" old "$work/many"
