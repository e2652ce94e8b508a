#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pictavo.  On a desktop it
# runs on your display; with no display it starts a private X session
# (Xvfb, a window manager and a notification area) and tells you how to
# look at it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
PICTAVO_BUILD_TARGET=pictavo "$root/scripts/build.sh"
program="${PICTAVO_BUILD_DIR:-$root/build}/bin/pictavo"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # Outside a desktop session: a private runtime folder for the lock.
  XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/pictavo-runtime-$(id -u)"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$program" "$@"
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/pictavo-xsession-XXXXXX")
trap '"$root/scripts/xsession.sh" stop "$state"; rm -rf "$state"' EXIT
display=$("$root/scripts/xsession.sh" start "$state")
export DISPLAY=$display
cat <<INFO
Pictavo runs on the private display $display (no display was available).
It starts in the notification area at the bottom right. To look at it:
  screenshot:  DISPLAY=$display import -window root pictavo.png
  click:       DISPLAY=$display xdotool mousemove X Y click 1
  hot keys:    DISPLAY=$display xdotool key ctrl+F2
Shut it down from its tray menu (right-click, Shutdown) or press Ctrl+C here.
INFO
"$program" "$@"
