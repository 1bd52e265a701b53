#!/usr/bin/env bash
# Makes a 64-bit Wine prefix for running the Windows programs headless:
#   make_prefix.sh WINEPREFIX COM1_PATH
# No desktop menu entries (nothing written to ~/.local), no Mono or Gecko, the fonts Qt asks
# Windows for ("MS Shell Dlg 2", "Segoe UI", "Courier New") mapped to DejaVu Sans and Liberation
# Mono (Wine has none of them and would fall back to a serif font), and COM1 mapped to
# COM1_PATH (a link the tests point at the simulator's pty). Wine links the user's Documents,
# Desktop and the like to the Linux home; here they are folders inside the prefix, so that an
# installer or a program run in a test writes nothing into the home.
set -euo pipefail
export WINEPREFIX=$1 WINEARCH=win64
source "$(dirname "$0")/../../scripts/wine-env.sh"
com1=$2
wine wineboot -i >/dev/null 2>&1
for folder in "$WINEPREFIX/drive_c/users/$(id -un)"/*; do
  if [[ -L $folder ]]; then
    rm "$folder"
    mkdir "$folder"
  fi
done
"$(dirname "$0")/../../scripts/wine-prefix-settings.sh"
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$com1" /f >/dev/null 2>&1
# The mapping is read when the prefix's server starts: end this prefix's server only.
wineserver -k || true
wineserver -w || true
wine cmd /c exit >/dev/null 2>&1
[[ $(readlink "$WINEPREFIX/dosdevices/com1") == "$com1" ]] || {
  echo "make_prefix.sh: COM1 is not mapped to $com1" >&2
  exit 1
}
