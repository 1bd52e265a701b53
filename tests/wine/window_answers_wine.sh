#!/usr/bin/env bash
# kanalkit.exe under Wine draws while it waits, as the Linux build does: the line COM1:9600 is
# on the screen during the wait before the port opens (before the simulator's first frame), and
# the closing box is gone from the screen while the end sequence still waits, not only when the
# process ends. Read off screenshots; the times it prints (from the simulator's frame times and
# the process end) are figures for bench/README.md, not checked. A window manager runs on the
# display, as on a desktop: without one, Wine waits 2 s for it each time it hides a window.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"

mono() { python3 -c 'import time; print(f"{time.monotonic():.3f}")'; }
since() { python3 -c "print(f'{$2 - $1:.2f}')"; }  # since START END: seconds between them

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
start_display
evilwm -fn fixed >"$WORK/wm.log" 2>&1 &
PIDS+=($!)
start_sim_com1 --image "$WORK/radio.img" --frame-times "$WORK/frames.txt"
settings 1 9600
use_windows
start_kanalkit

# The port line: the program shows it, then waits 990 ms before anything else (the port opens
# about 3.5 s later). Screenshots through the first second and a half after the menu choice,
# read by OCR afterwards; the settings the program shows at its start must be gone first.
window_text() {
  import -window "$WINDOW" -resize 300% "$WORK/now.png" && tesseract "$WORK/now.png" - 2>/dev/null
}
wait_for 30 sh -c "! { $(declare -f window_text); WORK='$WORK' WINDOW='$WINDOW' window_text; } | grep -q 'COM:1'" ||
  fail "the settings stayed in the window"
keys alt+d v
shown_at=$(mono)
for shot in $(seq 12); do
  import -window "$WINDOW" "$WORK/port-$shot.png"
  sleep 0.05
done
[[ ! -s $WORK/frames.txt ]] || fail "the port was already open at the last screenshot"
seen=""
for shot in $(seq 12); do
  convert "$WORK/port-$shot.png" -resize 300% "$WORK/port.png"
  if tesseract "$WORK/port.png" - 2>/dev/null | grep -qE 'COM1 ?: ?3?9600'; then
    seen=$shot
    break
  fi
done
[[ -n $seen ]] || fail "the window did not show COM1:9600 while it waited"
wait_for 30 test -s "$WORK/frames.txt" || fail "no frame reached the simulator"
first_frame=$(awk 'NR == 1 { print $2 }' "$WORK/frames.txt")

# The closing box: its picture on the screen, then Return, then the same place of the screen
# until it shows something else (the window behind, drawn again) or the process has ended.
box_seen 120
box=$(cat "$WORK/box.id")
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$box")"
area=${WIDTH}x${HEIGHT}+${X}+${Y}
import -window root -crop "$area" +repage "$WORK/box.png"
focus "$box"
ok_at=$(mono)
xdotool key --clearmodifiers Return
gone_at=""
while kill -0 "$KANALKIT_PID" 2>/dev/null; do
  import -window root -crop "$area" +repage "$WORK/after.png" 2>/dev/null || break
  kill -0 "$KANALKIT_PID" 2>/dev/null || break
  changed=$(compare -metric AE "$WORK/box.png" "$WORK/after.png" null: 2>&1 || true)
  if [[ ${changed%% *} =~ ^[0-9]+$ ]] && ((${changed%% *} > WIDTH * HEIGHT / 4)); then
    gone_at=$(mono)
    break
  fi
  sleep 0.05
done
wait_exit 30
ended_at=$(mono)
[[ -n $gone_at ]] || fail "the box stayed on the screen until the program ended"
echo "window under Wine: COM1:9600 shown while waiting; first frame $(since "$shown_at" "$first_frame") s" \
  "after the menu choice; box gone $(since "$ok_at" "$gone_at") s after OK, program ended" \
  "$(since "$ok_at" "$ended_at") s after OK"
