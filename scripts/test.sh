#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite with CTest.
#   scripts/test.sh             the normal build
#   scripts/test.sh --sanitize  the same suite built with AddressSanitizer and UBSan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
dir=$("$root/scripts/build.sh" "$@" | tail -n 1)
cd "$dir"
# The end-to-end tests mostly wait on the radio's pace, so more of them run at once than there are
# cores. The sanitizer build leaves out the long ones: they exercise no code the others do not.
e2e_jobs=$(($(nproc) > 3 ? $(nproc) : 4))
skip=()
[[ "${1:-}" == "--sanitize" ]] && skip=(-LE long)
ctest --output-on-failure -j "$(nproc)" --timeout 600 -LE e2e
ctest --output-on-failure -j "$e2e_jobs" --timeout 600 -L e2e "${skip[@]}"
