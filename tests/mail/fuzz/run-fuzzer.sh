#!/usr/bin/env bash
# Fuzzes the address grammar, the MIME header writer and the prefs.js reader
# with libFuzzer, AddressSanitizer and UBSan.
#   tests/mail/fuzz/run-fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
# shellcheck source=../../support/fuzzing.sh
. "$root/tests/support/fuzzing.sh"
build=$(fuzz_build_dir "${1:-}")

binary=$build/mail_header_fuzzer
fuzz_build "$binary" Qt6Core "" "$here/MailHeaderFuzzer.cpp" \
  "$root/src/mail/MailAddress.cpp" "$root/src/mail/RecipientFields.cpp" \
  "$root/src/mail/MimeWriter.cpp" "$root/src/mail/MailMessage.cpp" \
  "$root/src/accounts/ThunderbirdAccounts.cpp" "$root/src/accounts/EmailAccount.cpp" \
  "$root/src/common/ByteOrderMark.cpp" \
  -- "$root/src/mail/MailAddress.h" "$root/src/mail/RecipientFields.h" \
  "$root/src/mail/MimeWriter.h" "$root/src/mail/MailMessage.h" \
  "$root/src/accounts/ThunderbirdAccounts.h" "$root/src/accounts/EmailAccount.h" \
  "$root/src/common/ByteOrderMark.h"
printf 'lt="<"\ngt=">"\nquote="\\""\nescape="\\\\"\ncomma=","\nsemi=";"\ncrlf="\\x0d\\x0a"\ncr="\\x0d"\nlf="\\x0a"\nnul="\\x00"\nat="@example.org"\npref="user_pref(\\""\nident="mail.identity.id1.useremail"\nword="=?UTF-8?B?"\ndot="\\x0d\\x0a.\\x0d\\x0a"\n' \
  > "$build/mail.dict"
fuzz_run "$binary" "$build/mail.dict" "${2:-15}" 4096
