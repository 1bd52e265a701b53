#!/usr/bin/env bash
# Takes docs/windows-wine.png: kanalkit.exe under Wine reading the demo radio (the simulator on
# Wine's COM1) in the normal mode, with the status line, on a private X display.
#   scripts/screenshot-windows.sh WINDOWS_DIR [BUILD_DIR]
# WINDOWS_DIR: the zip's folder (scripts/package-windows.sh); BUILD_DIR: the Linux build with the
# simulator and the image maker (default: build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(($# >= 1)) || { sed -n '2,6p' "$0" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kanalkit-wine-shot.XXXXXX")
export WINEPREFIX=$scratch/prefix WINE_COM1=$scratch/com1
"$root/tests/wine/make_prefix.sh" "$WINEPREFIX" "$WINE_COM1"
source "$root/tests/wine/wine_lib.sh" "$1" "" "${2:-$root/build}" "$root/tests/data"
trap 'cleanup; wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

start_display
"$MAKE_IMAGE" "$root/tools/demo-image/demo_channels.csv" "$WORK/radio.img"
start_sim_com1 --image "$WORK/radio.img"
settings 1 38400
use_windows
start_kanalkit
keys alt+d v
# Past the settings line and the port opening, well into the channels in use.
sleep 20
kill -0 "$KANALKIT_PID" 2>/dev/null || fail "kanalkit.exe ended early: $(head -c 300 "$WORK/kanalkit.out")"
import -window "$WINDOW" -strip -define png:exclude-chunks=date,time "$root/docs/windows-wine.png"
echo "$root/docs/windows-wine.png"
keys Escape
finish_transfer 60
