#!/usr/bin/env bash
# Builds the vCard fuzzer with libFuzzer, AddressSanitizer and UBSan and
# runs it from a fresh corpus of valid cards; fails on any crash, leak,
# undefined behaviour or broken property.
#   tests/addressbook/fuzz/run-fuzzer.sh BUILD_DIR [SECONDS]
# CXX_FUZZ picks the compiler (clang++-14 by default).  Crash inputs are
# left in BUILD_DIR/crashes for reproduction: BUILD_DIR/vcard_fuzzer FILE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${1:?usage: run-fuzzer.sh BUILD_DIR [SECONDS]}
seconds=${2:-15}
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$build"
build=$(cd "$build" && pwd)

sources=("$here/VCardFuzzer.cpp" "$root/src/addressbook/VCardReader.cpp")
binary=$build/vcard_fuzzer

stale=1
if [ -x "$binary" ]; then
  stale=0
  for f in "${sources[@]}" "$root"/src/addressbook/VCardReader.h "$0"; do
    [ "$f" -nt "$binary" ] && stale=1
  done
fi
if [ "$stale" = 1 ]; then
  echo "building $binary"
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -g -O1 -fPIC \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -DQT_NO_KEYWORDS -I"$root/src" $(pkg-config --cflags Qt6Core) \
    "${sources[@]}" \
    $(pkg-config --libs Qt6Core) \
    -o "$binary.tmp"
  mv "$binary.tmp" "$binary"
fi

corpus=$build/corpus
crashes=$build/crashes
rm -rf "$corpus"
mkdir -p "$corpus" "$crashes"
PICTAVO_FUZZ_SEEDS=$corpus "$binary"
printf 'begin="BEGIN:VCARD"\nend="END:VCARD"\nqp=";ENCODING=QUOTED-PRINTABLE"\ncharset=";CHARSET="\nagent="AGENT:"\nemail="EMAIL"\nfold="\\x0d\\x0a "\n' \
  > "$build/vcard.dict"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
"$binary" "$corpus" -dict="$build/vcard.dict" -max_total_time="$seconds" \
  -rss_limit_mb=2048 -timeout=10 -max_len=16384 -artifact_prefix="$crashes/" \
  -print_final_stats=1
