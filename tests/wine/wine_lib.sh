# Shared steps of the tests of the Windows programs under Wine: the packaged programs (the
# zip's folder) run in a Wine prefix whose COM1 is the link com1 in the test's working folder,
# which the radio simulator points at its pseudo-terminal. The end-to-end steps (display,
# simulator, keys, message boxes) are those of tests/e2e/e2e_lib.sh; kanalkit there is either
# the Linux build or a wrapper that starts kanalkit.exe under Wine.
# Usage in a test: source this file with these arguments:
#   WIN_DIR    the packaged programs (kanalkit.exe, kanalkit-table.exe, the DLLs)
#   SETUP_EXE  the installer
#   LINUX_DIR  the Linux build folder, for the simulator, the image maker and the reference
#   DATA       tests/data
# and WINEPREFIX set to a prefix made by tests/wine/make_prefix.sh (its COM1 maps to
# $WINE_COM1, which each test links to its simulator's pty).
WIN_DIR=$(cd "$1" && pwd)
SETUP_EXE=$2
LINUX_DIR=$(cd "$3" && pwd)
WINE_DATA=$4
LINUX_KANALKIT=$LINUX_DIR/kanalkit
set -- "$LINUX_KANALKIT" "$LINUX_DIR/tools/radio-sim/kanalkit-radio-sim" "$WINE_DATA" \
  "$LINUX_DIR/tools/demo-image/kanalkit-make-image"
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"
: "${WINEPREFIX:?WINEPREFIX must name a prefix made by make_prefix.sh}"
: "${WINE_COM1:?WINE_COM1 must name the path the prefix maps COM1 to}"
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="

# The program as e2e_lib starts it: kanalkit.exe under Wine, in the current folder.
WINE_KANALKIT=$WORK/kanalkit-wine
printf '#!/bin/sh\nexec wine "%s/kanalkit.exe" "$@"\n' "$WIN_DIR" >"$WINE_KANALKIT"
chmod +x "$WINE_KANALKIT"

use_windows() { KANALKIT=$WINE_KANALKIT; }
use_linux() { KANALKIT=$LINUX_KANALKIT; }

# start_sim_com1 OPTIONS...: the simulator on the prefix's COM1 (the link $WINE_COM1), and
# also as com1 in $WORK for the Linux build.
start_sim_com1() {
  start_sim "$@"
  ln -sfn "$(readlink "$WORK/com1")" "$WINE_COM1"
}

# A fresh working folder for the next run, keeping the simulator's files.
fresh_folder() {
  rm -f "$WORK/KANALKIT.CSV" "$WORK/KANALKIT.BAK" "$WORK/KANALKIT.INI"
}

# finish_transfer SECONDS: waits for the end of a transfer that should succeed, answering the
# box that reports it finished, if there is one; fails unless the exit status is 0.
finish_transfer() {
  local deadline=$((SECONDS + $1)) box
  while kill -0 "$KANALKIT_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "kanalkit did not end within $1 s"
    box=$(xdotool search --onlyvisible --name '^KANALKIT$' 2>/dev/null | head -n 1 || true)
    if [[ -n $box ]]; then
      echo "$box" >"$WORK/box.id"
      answer_message
    fi
    sleep 0.3
  done
  wait_exit 5
}
