#!/usr/bin/env bash
# Our in-process JPEG encode and decode of the 4K test picture against
# libjpeg-turbo's own benchmark (tjbench: same library, BGRX pixels, 4:2:0,
# quality 80, accurate DCT) and against the cjpeg/djpeg programs as whole
# processes (file reading and writing included).
#   bench/jpeg-tools.sh [BENCH_BUILD_DIR]     (a Release build with -DPICTAVO_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/document_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$bench" --write-ppm "$work/shot.ppm"
"$bench" --write-jpeg "$work/shot.jpg"
pixels=$((3840 * 2160))

# Rounds of ours and tjbench taking turns, and the best of each: on a shared
# machine the fastest run is the one least disturbed by other work.
for round in 1 2 3; do
  "$bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_out="$work/ours$round.json" --benchmark_out_format=json \
    --benchmark_display_aggregates_only=true
  tjbench "$work/shot.ppm" 80 -subsamp 420 -bgrx -quiet -nowrite -benchtime 2 -warmup 1 \
    | tee -a "$work/tjbench.txt"
done
hyperfine -N --warmup 3 --runs 20 --export-json "$work/tools.json" \
  "cjpeg -quality 80 -outfile $work/c.jpg $work/shot.ppm" \
  "djpeg -outfile $work/d.ppm $work/shot.jpg"

python3 - "$work" "$pixels" <<'PY'
import glob, json, sys
work, pixels = sys.argv[1], int(sys.argv[2])
ours = {}
for b in (b for f in glob.glob(f"{work}/ours*.json") for b in json.load(open(f))["benchmarks"]):
    if b["run_type"] == "iteration":
        name = b["run_name"].split("/")[0]
        ours[name] = min(ours.get(name, float("inf")), b["real_time"])
rows = [l.split() for l in open(f"{work}/tjbench.txt") if l.startswith("BGRX")]
tj_enc = min(pixels / float(r[6]) / 1e3 for r in rows)
tj_dec = min(pixels / float(r[8]) / 1e3 for r in rows)
tools = {r["command"].split()[0]: r for r in json.load(open(f"{work}/tools.json"))["results"]}
print()
print(f"{'':28}{'ms':>8}{'ratio to tjbench':>18}")
for name, ms, ref in [("encode (ours, best)", ours["EncodeJpeg"], tj_enc),
                      ("encode (tjbench, best)", tj_enc, tj_enc),
                      ("cjpeg process (mean)", tools["cjpeg"]["mean"] * 1e3, tj_enc),
                      ("cjpeg process (best)", tools["cjpeg"]["min"] * 1e3, tj_enc),
                      ("decode (ours, best)", ours["DecodeJpeg"], tj_dec),
                      ("decode (tjbench, best)", tj_dec, tj_dec),
                      ("djpeg process (mean)", tools["djpeg"]["mean"] * 1e3, tj_dec),
                      ("djpeg process (best)", tools["djpeg"]["min"] * 1e3, tj_dec),
                      ("save document (ours, best)", ours["SaveDocument"], tj_enc),
                      ("load document (ours, best)", ours["LoadDocument"], tj_dec)]:
    print(f"{name:28}{ms:8.1f}{ms / ref:18.2f}")
PY
