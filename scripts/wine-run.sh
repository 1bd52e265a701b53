#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, in a Wine prefix of its own, with the DLLs of
# Qt and MinGW found in QT_BIN; the build uses it as its emulator (the icon generator, tests).
#   scripts/wine-run.sh WINEPREFIX QT_BIN PROGRAM.exe [ARG...]
# The prefix is made on first use: no desktop menu entries, no Mono or Gecko, the fonts Qt asks
# Windows for mapped to Debian's. Headless: console programs need no display. The exit status
# is the program's.
set -euo pipefail
if (($# < 3)); then
  sed -n '2,7p' "$0" >&2
  exit 2
fi
prefix=$1 qtbin=$2
shift 2
export WINEPREFIX=$prefix WINEARCH=win64
source "$(dirname "$0")/wine-env.sh"
qtbin=$(cd "$qtbin" && pwd)
export WINEPATH="Z:${qtbin//\//\\}"  # Wine's drive Z: is the Linux root

if [[ ! -f $prefix/.kanalkit-ready ]]; then
  mkdir -p "$(dirname "$prefix")"
  # Parallel test runs share the prefix: the first makes it, the others wait.
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -f $prefix/.kanalkit-ready ]]; then
    wine wineboot -i >/dev/null 2>&1
    "$(dirname "$0")/wine-prefix-settings.sh"
    touch "$prefix/.kanalkit-ready"
  fi
  flock -u 9
  exec 9>&-
fi
exec wine "$@"
