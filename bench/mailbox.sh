#!/usr/bin/env bash
# The mailbox windows beside the tools that do the same work, in one run:
#  1. Send all of 100 queued messages with a 1 MiB stored attachment each
#     against curl (alternated run by run) sending the same 100 messages (one process, one
#     connection) to the same discarding sink; the resident memory along
#     the way is printed by the bench itself;
#  2. the Outbox window of 10,000 messages, opened and sorted by subject,
#     against sqlite3 running the matching query with ORDER BY: as whole
#     processes, and in one process against SQLite's C API.
#   bench/mailbox.sh [BUILD_DIR]     (a build with -DPICTAVO_BUILD_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench=$build/bench/mailbox_bench
sink=$root/../shared/tools/smtp-fastsink.py
[ -f "$sink" ] || sink=/work/shared/tools/smtp-fastsink.py
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 "$sink" 127.0.0.1 "$port" & sinkpid=$!
trap 'kill $sinkpid; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work

head -c 1048576 /dev/urandom > "$work/shot.jpg"
"$bench" fill "$work/queued" 100 "$work/shot.jpg"
# The same message as a file for curl.
python3 - "$work/shot.jpg" "$work/message.eml" <<'PY'
import sys
from email.message import EmailMessage
m = EmailMessage()
m["From"], m["To"], m["Subject"] = "Ann Lee <ann@example.org>", "bob@example.org", "Capture"
m.set_content("Hello\r\n")
m.add_attachment(open(sys.argv[1], "rb").read(), maintype="image", subtype="jpeg", filename="shot.jpg")
open(sys.argv[2], "wb").write(bytes(m))
PY
{
  for i in $(seq 1 100); do
    [ "$i" -gt 1 ] && echo "next"
    echo "url = \"smtp://127.0.0.1:$port\""
    echo "mail-from = \"ann@example.org\""
    echo "mail-rcpt = \"bob@example.org\""
    echo "upload-file = \"$work/message.eml\""
  done
} > "$work/curl.cfg"

# The copy is synced before each run: otherwise the store's first sync
# (closing, at the latest) writes out the whole fresh 100 MiB copy and
# that is what gets measured.
fresh="rm -rf '$work/run'; cp -r '$work/queued' '$work/run'; sync"
# The two sides alternate (A B A B, half the pairs B first), each run on a
# fresh copy, and the ratio is taken pair by pair.
python3 "$root/bench/alternate.py" --runs 20 --prepare "$fresh" \
  --name-a "Send all, 100 x 1 MiB" --name-b "curl -K, 100 x 1 MiB, one connection" \
  -- "'$bench' sendall '$work/run' 127.0.0.1 $port" -- "curl -sS -K '$work/curl.cfg'"
echo "Resident memory of one Send all (after every 10th message, then the peak):"
sh -c "$fresh"
/usr/bin/time -f "peak: %M kB resident" "$bench" sendall "$work/run" 127.0.0.1 "$port"
/usr/bin/time -f "curl's peak: %M kB resident" curl -sS -K "$work/curl.cfg"

"$bench" fill "$work/list" 10000
"$bench" fill "$work/empty" 0
# Whole processes.  Most of ours is the start of a Qt program, which no list
# can win back: the same window over an empty Outbox shows how much, as
# "SELECT 1" does for sqlite3; the list's own share is the difference.
list='SELECT ID, "From", Too, Subject, "Date", Size FROM Outbox ORDER BY Subject;'
all='SELECT ID, "From", Too, CC, BCC, Subject, Body, "Date", Size FROM Outbox ORDER BY Subject;'
hyperfine -N --warmup 3 --runs 30 \
  -n "Outbox window, 10,000 rows: open, paint, sort by subject" "$bench window $work/list" \
  -n "Outbox window, empty (Qt's start-up and the window)" "$bench window $work/empty" \
  -n "sqlite3, the list's columns, ORDER BY Subject" "sqlite3 $work/list/Pictavo.db '$list'" \
  -n "sqlite3, every column, ORDER BY Subject" "sqlite3 $work/list/Pictavo.db '$all'" \
  -n "sqlite3, SELECT 1 (its start-up)" "sqlite3 $work/list/Pictavo.db 'SELECT 1;'"
"$bench" window "$work/list"
# In process, the fair comparison: the window shown again as the program
# shows it (made once, reused), against the list's query through SQLite's C
# API in the same process; in this locale and in one whose collation is
# not the C locale's byte order.
"$bench" inprocess "$work/list" 30
LANG=en_US.UTF-8 "$bench" inprocess "$work/list" 30
