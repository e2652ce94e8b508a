#!/usr/bin/env bash
# Fuzzes the viewer's archive reading and thumbnail making with libFuzzer,
# AddressSanitizer and UBSan.
#   tests/viewer/fuzz/run-fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# shellcheck source=../../support/fuzzing.sh
. "$root/tests/support/fuzzing.sh"
build=$(fuzz_build_dir "${1:-}")

binary=$build/zip_fuzzer
fuzz_build "$binary" "Qt6Core Qt6Gui libzip zlib" -ljpeg "$here/ZipFuzzer.cpp" \
  "$root/src/viewer/ZipReader.cpp" "$root/src/viewer/MessageImages.cpp" \
  "$root/src/document/JpegCodec.cpp" \
  -- "$root"/src/viewer/*.h "$root/src/document/JpegCodec.h" "$here/../CraftedZip.h"
printf 'local="PK\\x03\\x04"\ncentral="PK\\x01\\x02"\nend="PK\\x05\\x06"\nsoi="\\xFF\\xD8"\nsof0="\\xFF\\xC0"\nsof2="\\xFF\\xC2"\nsos="\\xFF\\xDA"\neoi="\\xFF\\xD9"\n' \
  > "$build/zip.dict"
fuzz_run "$binary" "$build/zip.dict" "${2:-25}" 65536
