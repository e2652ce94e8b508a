# Shared steps of the libFuzzer runs, sourced by each target's run-fuzzer.sh
# (usage: run-fuzzer.sh BUILD_DIR [SECONDS]).  CXX_FUZZ picks the compiler
# (clang++-14 by default).

# fuzz_build_dir BUILD_DIR: makes the folder and prints its absolute path.
fuzz_build_dir() {
  local build=${1:?usage: run-fuzzer.sh BUILD_DIR [SECONDS]}
  mkdir -p "$build"
  (cd "$build" && pwd)
}

# fuzz_build BINARY "PKG-CONFIG MODULES" "EXTRA LINK FLAGS" SOURCE... -- WATCHED...
# Builds BINARY with libFuzzer, AddressSanitizer and UBSan, only when a
# source, a watched file (headers) or one of the scripts is newer than it.
fuzz_build() {
  local binary=$1 modules=$2 libs=$3 root
  shift 3
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  local sources=() watched=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do sources+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  watched=("$@" "$0" "${BASH_SOURCE[0]}")
  local stale=1 f
  if [ -x "$binary" ]; then
    stale=0
    for f in "${sources[@]}" "${watched[@]}"; do
      [ "$f" -nt "$binary" ] && stale=1
    done
  fi
  [ "$stale" = 1 ] || return 0
  echo "building $binary"
  # shellcheck disable=SC2046,SC2086
  "${CXX_FUZZ:-clang++-14}" -std=c++20 -g -O1 -fPIC \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -DQT_NO_KEYWORDS -I"$root/src" $(pkg-config --cflags $modules) \
    "${sources[@]}" \
    $(pkg-config --libs $modules) $libs \
    -o "$binary.tmp"
  mv "$binary.tmp" "$binary"
}

# fuzz_run BINARY DICTIONARY SECONDS MAX_LEN
# Runs from a fresh corpus of valid inputs, which the binary writes itself
# when PICTAVO_FUZZ_SEEDS names a folder; fails on any crash, leak, undefined
# behaviour or broken property.  Crash inputs stay in crashes/ beside the
# binary, for reproduction with: BINARY FILE
fuzz_run() {
  local binary=$1 dict=$2 seconds=$3 maxlen=$4
  local build corpus crashes
  build=$(dirname "$binary")
  corpus=$build/corpus
  crashes=$build/crashes
  rm -rf "$corpus"
  mkdir -p "$corpus" "$crashes"
  PICTAVO_FUZZ_SEEDS=$corpus "$binary"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd "$build"
  "$binary" "$corpus" -dict="$dict" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -timeout=10 -max_len="$maxlen" -artifact_prefix="$crashes/" \
    -print_final_stats=1
}
