#!/usr/bin/env bash
# Installs what is missing, builds from scratch into ./build-test and runs
# every test: logic, forms, and the real program in a private X session.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${PICTAVO_TEST_BUILD_DIR:-$root/build-test}
PICTAVO_BUILD_DIR=$build PICTAVO_BUILD_TYPE=${PICTAVO_BUILD_TYPE:-Debug} "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
