#!/usr/bin/env bash
# How the window answers while the program waits: the Windows program under Wine (or the Linux
# build) reads a small radio at 9600 bit/s; the screen is grabbed as fast as it goes (about
# every 10 ms) and the times are read off it and the simulator's frame times:
#   port line   when COM1:9600 appeared after the menu choice and how long it stayed
#   first frame when the simulator got the first command, after the menu choice
#   box gone    when the closing box left the screen after OK
#   end         when the process had ended after OK
# Prints figures; asserts nothing.
#   bench/wine_answer_bench.sh WINDOWS_DIR [--linux] [--no-wm] [--build DIR]
# WINDOWS_DIR: the zip's folder (scripts/package-windows.sh). --linux measures the Linux build
# instead; --no-wm leaves out the window manager (evilwm) that otherwise runs on the display, as
# on a desktop (without one Wine waits 2 s for it each time it hides a window).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
(($# >= 1)) && [[ -f $1/kanalkit.exe ]] || { sed -n '2,13p' "$0" >&2; exit 2; }
windir=$(cd "$1" && pwd)
shift
side=windows wm=true build=$root/build
while (($#)); do
  case $1 in
    --linux) side=linux ;;
    --no-wm) wm=false ;;
    --build) build=$2; shift ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
  esac
  shift
done
"$root/scripts/install-packages.sh" wine xvfb xdotool evilwm python3-pil >&2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kanalkit-answer-bench.XXXXXX")
export WINEPREFIX=$scratch/prefix WINE_COM1=$scratch/com1
"$root/tests/wine/make_prefix.sh" "$WINEPREFIX" "$WINE_COM1"
source "$root/tests/wine/wine_lib.sh" "$windir" none "$build" "$root/tests/data"
trap 'cleanup; wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

# grab SECONDS X Y W H: monotonic time and the share of dark pixels of the area, at each change.
grab() {
  /usr/bin/python3 - "$@" <<'PY'
import os, sys, time
from PIL import ImageGrab
secs, x, y, w, h = float(sys.argv[1]), *map(int, sys.argv[2:6])
end, last = time.monotonic() + secs, None
while time.monotonic() < end:
    t = time.monotonic()
    try:
        img = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=os.environ["DISPLAY"]).convert("L")
    except OSError:
        break
    dark = round(sum(img.histogram()[:80]) / (w * h), 3)
    if dark != last:
        print(f"{t:.3f} {dark}", flush=True)
        last = dark
    time.sleep(0.005)
PY
}
mono() { /usr/bin/python3 -c 'import time; print(f"{time.monotonic():.3f}")'; }

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
start_display
if $wm; then
  evilwm -fn fixed >/dev/null 2>&1 &
  PIDS+=($!)
fi
start_sim_com1 --image "$WORK/radio.img" --frame-times "$WORK/frames.txt"
settings 1 9600
[[ $side == linux ]] && use_linux || use_windows
start_kanalkit
sleep 3  # the settings it shows at its start are gone
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
# The first text line, below the menu bar.
grab 8 "$X" "$((Y + 22))" "$((WIDTH / 2))" 24 >"$WORK/port.samples" &
sleep 0.3
chosen=$(mono)
keys alt+d v
wait "$!"
box_seen 120
box=$(cat "$WORK/box.id")
sleep 1
focus "$box"
eval "$(xdotool getwindowgeometry --shell "$box")"
grab 15 "$X" "$Y" "$WIDTH" "$HEIGHT" >"$WORK/box.samples" &
sleep 0.3
ok=$(mono)
xdotool key --clearmodifiers Return
while kill -0 "$KANALKIT_PID" 2>/dev/null; do sleep 0.005; done
ended=$(mono)
kill "$!" 2>/dev/null || true
/usr/bin/python3 - "$chosen" "$ok" "$ended" "$WORK/port.samples" "$WORK/box.samples" \
  "$WORK/frames.txt" "$side" "$wm" <<'PY'
import sys
chosen, ok, ended = map(float, sys.argv[1:4])
def samples(path):
    return [(float(t), float(d)) for t, d in (line.split() for line in open(path))]
frame = float(open(sys.argv[6]).readline().split()[1])
# The line is the longest stretch of text before the first frame (the menu, open for a moment
# when it is chosen, is another, short one).
port = [s for s in samples(sys.argv[4]) if s[0] > chosen] + [(frame, 0.0)]
shown = cleared = start = None
for t, d in port:
    if d > 0.01 and start is None:
        start = t
    elif d <= 0.01 and start is not None:
        if shown is None or t - start > cleared - shown:
            shown, cleared = start, t
        start = None
box = samples(sys.argv[5])
drawn = [d for t, d in box if t < ok][-1]
gone = next((t for t, d in box if t > ok and abs(d - drawn) > 0.002), None)
what = "Linux build" if sys.argv[7] == "linux" else "kanalkit.exe under Wine"
print(f"{what}, {'a window manager' if sys.argv[8] == 'true' else 'no window manager'}:")
print("  port line   " + (f"after {shown - chosen:.2f} s, for {cleared - shown:.2f} s"
                          if shown and cleared else "never seen"))
print(f"  first frame {frame - chosen:.2f} s after the menu choice")
print("  box gone    " + (f"{gone - ok:.2f} s after OK" if gone and gone < ended
                          else "only with the process"))
print(f"  end         {ended - ok:.2f} s after OK")
PY
