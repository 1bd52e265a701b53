#!/usr/bin/env bash
# Takes the README's screenshots of the real program against the radio simulator, on a private
# X display: docs/disclaimer.png (the first start, "Ja" typed) and docs/readout.png (a readout of
# the demo radio under way, with the status line).
#   scripts/screenshots.sh [BUILD_DIR]   without BUILD_DIR: installs what is missing and builds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -ge 1 ]]; then
  build=$(cd "$1" && pwd)
else
  "$root/scripts/install-deps.sh"
  build=$("$root/scripts/build.sh" | tail -n 1)
fi
# The end-to-end tests' steps: a private display, the simulator as com1, the program.
source "$root/tests/e2e/e2e_lib.sh" "$build/kanalkit" "$build/tools/radio-sim/kanalkit-radio-sim" \
  "" "$build/tools/demo-image/kanalkit-make-image"
docs=$root/docs

shot() {  # shot NAME: the main window alone, as the user sees it
  # Without the time stamps, so an unchanged look gives unchanged files.
  import -window "$WINDOW" -strip -define png:exclude-chunks=date,time "$docs/$1.png"
  echo "$docs/$1.png"
}

# A 1024 x 768 screen: the program places its window at 171,10 with 682 x 576 pixels.
start_display
"$MAKE_IMAGE" "$root/tools/demo-image/demo_channels.csv" "$WORK/radio.img"
start_sim --image "$WORK/radio.img"
# No KANALKIT.INI in the folder: the program asks for the disclaimer first.
start_kanalkit
sleep 0.5
xdotool type --delay 80 "Ja"
sleep 0.5
shot disclaimer

# Accept, choose 38400 and COM1 in the menus, and start the readout.
keys Return
sleep 1
keys alt+t 3 alt+c 1 alt+d v
# Past the settings line and the port opening, well into the channels in use.
sleep 25
kill -0 "$KANALKIT_PID" 2>/dev/null || fail "kanalkit ended early: $(cat "$WORK/kanalkit.out")"
shot readout

# Escape stops the readout at the end of the group; after the box that says so the program ends.
keys Escape
message_text 30 >/dev/null
answer_message
wait_exit 30
