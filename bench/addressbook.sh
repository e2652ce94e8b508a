#!/usr/bin/env bash
# The system address book's vCard folder of 10,000 cards (one file each, a
# mix of 2.1, 3.0 and 4.0) read as at start-up, beside cat over the same
# files, in one hyperfine run.
#   bench/addressbook.sh [BENCH_BUILD_DIR]   (a build with -DPICTAVO_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/addressbook_bench
work=$(mktemp -d -p "${BENCH_DIR:-${TMPDIR:-/tmp}}" addressbook-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bench" fill "$work/contacts" 10000
echo "entries: $("$bench" read "$work/contacts"), bytes: $(cat "$work"/contacts/*.vcf | wc -c)"
hyperfine --warmup 3 --runs 30 \
  -n "vCard folder, 10,000 cards" "'$bench' read '$work/contacts'" \
  -n "cat over the same files" "cat '$work'/contacts/*.vcf > /dev/null"
