#!/usr/bin/env bash
# Start-up time: program start to the running message loop, without the
# 1.5 s splash pause, measured with hyperfine over whole runs (start, loop,
# immediate shutdown, exit) in a private X session with a tray.
#   bench/startup.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
state=$(mktemp -d)
trap '"$root/scripts/xsession.sh" stop "$state"; rm -rf "$state" "$home"' EXIT
home=$(mktemp -d)
export DISPLAY=$("$root/scripts/xsession.sh" start "$state")
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run TMPDIR=$home/tmp
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"
export PICTAVO_SPLASH_MS=0 PICTAVO_EXIT_WHEN_READY=1
hyperfine --warmup 3 --runs 30 "$build/bin/pictavo"
