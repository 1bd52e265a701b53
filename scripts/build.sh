#!/usr/bin/env bash
# Configures and builds one of the builds: normal (default), --sanitize or --fuzz; with target
# names after that, only those targets. Prints the build folder as its last line.
#   scripts/build.sh [--sanitize | --fuzz] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

kind=normal
case "${1:-}" in
  --sanitize) kind=sanitize; shift ;;
  --fuzz) kind=fuzz; shift ;;
esac
targets=()
(($# > 0)) && targets=(--target "$@")

case $kind in
  normal) dir=$root/build; flags=() ;;
  sanitize) dir=$root/build-sanitize; flags=(-DKANALKIT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  fuzz) dir=$root/build-fuzz
    flags=(-DKANALKIT_FUZZ=ON -DKANALKIT_GUI=OFF -DKANALKIT_TESTS=OFF
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
esac
[[ "${CI:-}" == "true" ]] && flags+=(-DKANALKIT_WERROR=ON)

cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >&2
echo "$dir"
