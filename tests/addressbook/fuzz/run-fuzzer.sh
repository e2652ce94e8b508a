#!/usr/bin/env bash
# Fuzzes the vCard reader with libFuzzer, AddressSanitizer and UBSan.
#   tests/addressbook/fuzz/run-fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# shellcheck source=../../support/fuzzing.sh
. "$root/tests/support/fuzzing.sh"
build=$(fuzz_build_dir "${1:-}")

binary=$build/vcard_fuzzer
fuzz_build "$binary" Qt6Core "" "$here/VCardFuzzer.cpp" "$root/src/addressbook/VCardReader.cpp" \
  "$root/src/common/ByteOrderMark.cpp" \
  -- "$root/src/addressbook/VCardReader.h" "$root/src/common/ByteOrderMark.h"
printf 'begin="BEGIN:VCARD"\nend="END:VCARD"\nqp=";ENCODING=QUOTED-PRINTABLE"\ncharset=";CHARSET="\nagent="AGENT:"\nemail="EMAIL"\nfold="\\x0d\\x0a "\n' \
  > "$build/vcard.dict"
fuzz_run "$binary" "$build/vcard.dict" "${2:-15}" 16384
