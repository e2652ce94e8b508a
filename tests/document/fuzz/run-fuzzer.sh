#!/usr/bin/env bash
# Fuzzes the document reader with libFuzzer, AddressSanitizer and UBSan.
#   tests/document/fuzz/run-fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# shellcheck source=../../support/fuzzing.sh
. "$root/tests/support/fuzzing.sh"
build=$(fuzz_build_dir "${1:-}")

sources=("$here/DocumentFuzzer.cpp")
for f in DocumentFile TextCodec JpegCodec AnnotatedImage AnnotatedImageMarks MarkShape Comment \
  Canvas ImageFiles PictureDecoder PictureMemory ImageHistory Redaction; do
  sources+=("$root/src/document/$f.cpp")
done
sources+=("$root/src/common/Colour.cpp")
binary=$build/document_fuzzer
fuzz_build "$binary" "Qt6Core Qt6Gui" -ljpeg "${sources[@]}" \
  -- "$root"/src/document/*.h "$root"/src/common/*.h
# 99999, the marker before the record version, as a whole word.
printf 'marker="\\x9F\\x86\\x01\\x00"\nsoi="\\xFF\\xD8"\nsof0="\\xFF\\xC0"\n' > "$build/document.dict"

# Font matching keeps its caches until exit, as the library means to.
printf 'leak:libfontconfig\n' > "$build/leaks.supp"
export LSAN_OPTIONS=suppressions=$build/leaks.supp
export QT_QPA_PLATFORM=offscreen
fuzz_run "$binary" "$build/document.dict" "${2:-20}" 65536
