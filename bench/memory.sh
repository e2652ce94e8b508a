#!/usr/bin/env bash
# Memory of ten decoded 3840x2160 pictures held as tabs hold them: work and
# display sharing one buffer (QImage's implicit sharing) against display
# as a deep copy.  One frame is 3840 x 2160 x 4 bytes = 31.6 MiB.
#   bench/memory.sh [BENCH_BUILD_DIR]     (a build with -DPICTAVO_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/document_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$bench" --write-jpeg "$work/shot.jpg"
for mode in "" --copies; do
  /usr/bin/time -f "process peak (maxrss): %M KiB" "$bench" --hold 10 "$work/shot.jpg" $mode
  echo
done
