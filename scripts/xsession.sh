#!/usr/bin/env bash
# A private X session: Xvfb on a free display, the openbox window manager
# and the trayer notification area.
#
#   xsession.sh start STATE_DIR [WIDTHxHEIGHT]   prints the display (":N")
#   xsession.sh stop STATE_DIR
#   xsession.sh run STATE_DIR COMMAND...         runs COMMAND on that display
set -euo pipefail

cmd=${1:?start, stop or run}
state=${2:?state folder}

wait_for() { # seconds, command...
  local tries=$(( $1 * 20 )); shift
  for ((i = 0; i < tries; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  return 1
}

case "$cmd" in
start)
  size=${3:-1920x1080}
  mkdir -p "$state"
  rm -f "$state"/pids "$state"/display
  exec 3> "$state/displayfd"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    >"$state/xvfb.log" 2>&1 &
  echo $! >> "$state/pids"
  exec 3>&-
  wait_for 10 grep -qE '^[0-9]+' "$state/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
  display=":$(head -n1 "$state/displayfd")"
  export DISPLAY=$display
  openbox --sm-disable >"$state/openbox.log" 2>&1 &
  echo $! >> "$state/pids"
  wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK || { echo "openbox did not start" >&2; exit 1; }
  # openbox can miss windows mapped in its very first moments: a tray whose
  # panel never shows is started again.
  managed() {
    local panel
    panel=$(xwininfo -root -tree 2>/dev/null | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')
    [ -n "$panel" ] && xwininfo -id "$panel" 2>/dev/null | grep -q IsViewable
  }
  for attempt in 1 2 3 4; do
    trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
      --transparent false --tint 0x334155 >"$state/trayer.log" 2>&1 &
    tray=$!
    if wait_for 3 managed; then
      echo $tray >> "$state/pids"
      break
    fi
    kill $tray 2>/dev/null || true
    wait $tray 2>/dev/null || true
    [ "$attempt" -lt 4 ] || { echo "trayer did not start" >&2; exit 1; }
  done
  echo "$display" > "$state/display"
  echo "$display"
  ;;
stop)
  if [ -f "$state/pids" ]; then
    tac "$state/pids" | while read -r pid; do kill "$pid" 2>/dev/null || true; done
    rm -f "$state/pids"
  fi
  ;;
run)
  shift 2
  DISPLAY=$(cat "$state/display")
  export DISPLAY
  exec "$@"
  ;;
*)
  echo "usage: $0 start|stop|run STATE_DIR ..." >&2
  exit 2
  ;;
esac
