#!/usr/bin/env bash
# window_bench.sh for the Windows program under Wine: kanalkit.exe from the packaged folder, its
# COM1 the simulator's pty, in a Wine prefix of its own. The figures are Wine's on this Linux
# machine (Wine's serial code on a pseudo-terminal and Wine's timers), not a Windows machine's.
#   bench/wine_window_bench.sh WINDOWS_DIR [window_bench.sh OPTIONS...]
# WINDOWS_DIR is the folder of the zip (scripts/package-windows.sh: build-windows/dist/kanalkit-
# VERSION-windows-x64). The Linux build (--build, default build/) gives the simulator and the
# image maker. The CPU time and peak memory are those of the program's Wine process.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
(($# >= 1)) && [[ -f $1/kanalkit.exe ]] || { sed -n '2,8p' "$0" >&2; exit 2; }
windir=$(cd "$1" && pwd)
shift

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kanalkit-wine-bench.XXXXXX")
export WINEPREFIX=$scratch/prefix WINE_COM1=$scratch/com1
source "$root/scripts/wine-env.sh"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
"$root/tests/wine/make_prefix.sh" "$WINEPREFIX" "$WINE_COM1"

# Started by the benchmark in its working folder, where the simulator has just linked com1:
# the prefix's COM1 follows that link.
cat >"$scratch/kanalkit" <<WRAPPER
#!/bin/sh
ln -sfn "\$(readlink "\$PWD/com1")" "$WINE_COM1"
exec wine "$windir/kanalkit.exe" "\$@"
WRAPPER
chmod +x "$scratch/kanalkit"
echo "under Wine $(wine --version): $windir/kanalkit.exe"
"$here/window_bench.sh" --kanalkit "$scratch/kanalkit" "$@"
