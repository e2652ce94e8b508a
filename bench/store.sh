#!/usr/bin/env bash
# The message store beside the sqlite3 command-line tool, in one hyperfine
# run each, with the same journal mode (WAL) and synchronous setting (FULL):
#  1. 100 messages, each with one 1 MiB stored attachment, against sqlite3
#     inserting the same 100 blobs with readfile() in one transaction;
#  2. the Outbox list of 10,000 messages by date, against sqlite3 running
#     the same query, as whole runs and in-process;
#  3. the peak memory of storing one 200 MB attachment.
#   bench/store.sh [BENCH_BUILD_DIR]     (a build with -DPICTAVO_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/store_bench
# On the real disk, not a tmpfs (hence /var/tmp, not /tmp): the fsyncs are
# part of the price.  Never in the source tree.
work=$(mktemp -d -p "${BENCH_DIR:-/var/tmp}" store-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

head -c 1048576 /dev/urandom > "$work/blob.bin"
schema="PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;
CREATE TABLE Attachment (ID INTEGER PRIMARY KEY AUTOINCREMENT, EmailID INTEGER NOT NULL,
  AttachmentFileName TEXT NOT NULL DEFAULT '', AttachmentBody BLOB);"
inserts="BEGIN;"
for i in $(seq 1 100); do
  inserts+=" INSERT INTO Attachment (EmailID, AttachmentFileName, AttachmentBody)
    VALUES ($i, ':blob.bin', readfile('$work/blob.bin'));"
done
inserts+=" COMMIT;"
printf '%s\n' "$schema" > "$work/schema.sql"
printf 'PRAGMA synchronous=FULL;\n%s\n' "$inserts" > "$work/insert.sql"

hyperfine --warmup 1 --runs 10 \
  --prepare "rm -rf '$work/ours' '$work/cli'; mkdir -p '$work/cli'; sqlite3 '$work/cli/x.db' < '$work/schema.sql' >/dev/null" \
  -n "storeMessage x100 (1 MiB each)" "'$bench' store '$work/ours' '$work/blob.bin'" \
  -n "sqlite3 readfile() x100, one transaction" "sqlite3 '$work/cli/x.db' < '$work/insert.sql'"

rm -rf "$work/list"
"$bench" fill "$work/list" 10000
query='SELECT ID, "From", Too, CC, BCC, Subject, Body, "Date", Size FROM Outbox ORDER BY "Date", ID;'
hyperfine --warmup 3 --runs 30 \
  -n "Outbox list by date, 10,000 rows" "'$bench' list '$work/list'" \
  -n "sqlite3 same query" "sqlite3 '$work/list/Pictavo.db' '$query' > /dev/null"
# The same without the start of either process (Qt's start dominates above).
"$bench" time "$work/list"

head -c 200000000 /dev/zero > "$work/big.bin"
rm -rf "$work/peak"
"$bench" peak "$work/peak" "$work/big.bin"
echo "(the attachment is 195312 KiB)"
