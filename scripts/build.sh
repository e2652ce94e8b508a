#!/usr/bin/env bash
# Configures and builds Pictavo into ./build (or $PICTAVO_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PICTAVO_BUILD_DIR:-$root/build}
type=${PICTAVO_BUILD_TYPE:-RelWithDebInfo}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$build" --parallel ${PICTAVO_BUILD_TARGET:+--target "$PICTAVO_BUILD_TARGET"}
