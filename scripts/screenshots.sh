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
kanalkit=$build/kanalkit
sim=$build/tools/radio-sim/kanalkit-radio-sim
make_image=$build/tools/demo-image/kanalkit-make-image
docs=$root/docs
work=$(mktemp -d /tmp/kanalkit-shots.XXXXXX)
pids=()

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "screenshots: $*" >&2
  exit 1
}

wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

keys() {
  local k
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.3
  done
}

shot() {  # shot NAME: the main window alone, as the user sees it
  # Without the time stamps, so an unchanged look gives unchanged files.
  import -window "$window" -strip -define png:exclude-chunks=date,time "$docs/$1.png"
  echo "$docs/$1.png"
}

# A 1024 x 768 screen: the program places its window at 171,10 with 682 x 576 pixels.
for n in $(seq 150 199); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  wait_for 10 xdpyinfo && break
  unset DISPLAY
done
[[ -n "${DISPLAY:-}" ]] || fail "no X display could be started"

"$make_image" "$root/tools/demo-image/demo_channels.csv" "$work/radio.img"
"$sim" --image "$work/radio.img" --link-dir "$work" --link-name com1 \
  --ready-file "$work/sim.ready" >"$work/sim.out" 2>&1 &
pids+=($!)
wait_for 10 test -e "$work/sim.ready" || fail "the simulator did not start: $(cat "$work/sim.out")"

# No KANALKIT.INI in the folder: the program asks for the disclaimer first.
(cd "$work" && exec "$kanalkit") >"$work/kanalkit.out" 2>&1 &
kanalkit_pid=$!
pids+=($kanalkit_pid)
wait_for 20 xdotool search --name "KANALKIT.EXE" || fail "the main window did not appear"
window=$(xdotool search --name "KANALKIT.EXE" | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1
xdotool type --delay 80 "Ja"
sleep 0.5
shot disclaimer

# Accept, choose 38400 and COM1 in the menus, and start the readout.
keys Return
sleep 1
keys alt+t 3 alt+c 1 alt+d v
# Past the settings line and the port opening, well into the channels in use.
sleep 25
kill -0 "$kanalkit_pid" 2>/dev/null || fail "kanalkit ended early: $(cat "$work/kanalkit.out")"
shot readout

# Escape stops the readout at the end of the group; the program then ends by itself.
keys Escape
wait_for 30 bash -c "! kill -0 $kanalkit_pid" || fail "kanalkit did not end after Escape"
