#!/usr/bin/env bash
# Builds the document fuzzer with libFuzzer, AddressSanitizer and UBSan and
# runs it from a fresh corpus of valid files; fails on any crash, leak,
# undefined behaviour or broken property.
#   tests/document/fuzz/run-fuzzer.sh BUILD_DIR [SECONDS]
# CXX_FUZZ picks the compiler (clang++-14 by default).  Crash inputs are
# left in BUILD_DIR/crashes for reproduction: BUILD_DIR/document_fuzzer FILE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${1:?usage: run-fuzzer.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$build"
build=$(cd "$build" && pwd)

sources=(
  "$here/DocumentFuzzer.cpp"
  "$root/src/document/DocumentFile.cpp"
  "$root/src/document/TextCodec.cpp"
  "$root/src/document/JpegCodec.cpp"
  "$root/src/document/AnnotatedImage.cpp"
  "$root/src/document/TComment.cpp"
  "$root/src/document/Canvas.cpp"
  "$root/src/document/ImageFiles.cpp"
  "$root/src/document/PictureMemory.cpp"
  "$root/src/document/ImageHistory.cpp"
  "$root/src/document/Redaction.cpp"
  "$root/src/common/Colour.cpp"
)
binary=$build/document_fuzzer

# Rebuild only when a source or header is newer than the binary.
stale=1
if [ -x "$binary" ]; then
  stale=0
  for f in "${sources[@]}" "$root"/src/document/*.h "$root"/src/common/*.h "$0"; do
    [ "$f" -nt "$binary" ] && stale=1
  done
fi
if [ "$stale" = 1 ]; then
  echo "building $binary"
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -g -O1 -fPIC \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -DQT_NO_KEYWORDS -I"$root/src" $(pkg-config --cflags Qt6Core Qt6Gui) \
    "${sources[@]}" \
    $(pkg-config --libs Qt6Core Qt6Gui) -ljpeg \
    -o "$binary.tmp"
  mv "$binary.tmp" "$binary"
fi

corpus=$build/corpus
crashes=$build/crashes
rm -rf "$corpus"
mkdir -p "$corpus" "$crashes"
PICTAVO_FUZZ_SEEDS=$corpus "$binary"
# 99999, the marker before the record version, as a whole word.
printf 'marker="\\x9F\\x86\\x01\\x00"\nsoi="\\xFF\\xD8"\nsof0="\\xFF\\xC0"\n' > "$build/document.dict"

# Font matching keeps its caches until exit, as the library means to.
printf 'leak:libfontconfig\n' > "$build/leaks.supp"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$build/leaks.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
cd "$build"
"$binary" "$corpus" -dict="$build/document.dict" -max_total_time="$seconds" \
  -rss_limit_mb=2048 -timeout=10 -max_len=65536 -artifact_prefix="$crashes/" \
  -print_final_stats=1
