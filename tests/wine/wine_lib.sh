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
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
# Each test starts once the Wine server of the test before it has ended: a server still shutting
# down (after a session's end, or the last program's exit) can fail the next program's start.
timeout 60 wineserver -w 2>/dev/null || true
# A German Windows: the system's dialogs in German, the console's code page 850. Wine takes a
# process's language from LC_ALL (LANG is not enough without that Linux locale); only Wine's
# processes get it, so that the Linux tools keep theirs.
mkdir -p "$WORK/wine-bin"
printf '#!/bin/sh\nLC_ALL=de_DE.UTF-8 exec %s "$@"\n' "$(command -v wine)" >"$WORK/wine-bin/wine"
chmod +x "$WORK/wine-bin/wine"
PATH=$WORK/wine-bin:$PATH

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

# finish_transfer SECONDS: waits for the end of a transfer stopped with Escape, answering any
# box on the way; fails unless the exit status is 0.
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

# box_text SECONDS: message_text for Wine, whose clipboard now and then misses a box's first
# Ctrl+C: the clipboard is set to a mark first, and the box is asked again every two seconds
# until its text replaces the mark (a text equal to the previous box's counts as well).
box_text() {
  local deadline=$((SECONDS + $1)) box text="" asked=0 mark="no box text yet"
  box_seen "$1"
  box=$(cat "$WORK/box.id")
  # xclip serves the mark from the background until another client takes the clipboard.
  printf '%s' "$mark" | xclip -selection clipboard >/dev/null 2>&1
  until text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) && [[ -n "$text" ]] &&
    [[ $text != "$mark" ]]; do
    ((SECONDS < deadline + 20)) || fail "the message box gave no text"
    # Wine's box can be slow to take the keyboard, and Wine may show a second window of that
    # name: ask each of them again rather than give up.
    if ((SECONDS >= asked + 2)); then
      for box in $(xdotool search --onlyvisible --name '^KANALKIT$' 2>/dev/null); do
        if has_focus "$box"; then xdotool key --clearmodifiers ctrl+c; fi
      done
      echo "$box" >"$WORK/box.id"
      asked=$SECONDS
    fi
    sleep 0.2
  done
  printf '%s\n' "$text"
}

# wine_finished SECONDS: e2e_lib's finished, with box_text and box_answer.
wine_finished() { READ_BOX=box_text ANSWER_BOX=box_answer finished "$@"; }

# box_answer: answer_message for the last box of a run under Wine: Return to each window named
# KANALKIT until the program has ended.
box_answer() {
  local box deadline=$((SECONDS + 30))
  while kill -0 "$KANALKIT_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the message box stayed open"
    for box in $(xdotool search --onlyvisible --name '^KANALKIT$' 2>/dev/null); do
      if has_focus "$box"; then xdotool key --clearmodifiers Return; fi
    done
    sleep 1
  done
}
