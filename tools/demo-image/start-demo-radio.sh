#!/usr/bin/env bash
# Starts kanalkit-radio-sim in the background as the radio on COM1 of a demo folder, with the demo
# memory image; prints the simulator's process id once the link DEMO_DIR/com1 can be opened.
#   start-demo-radio.sh BUILD_DIR DEMO_DIR
# The image DEMO_DIR/radio.img is made from demo_channels.csv on the first run and kept after
# that, so channels sent to the simulated radio are still there the next time. Stop the
# simulator with: kill PID (it writes the image back and removes the link).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
demo=$2
mkdir -p "$demo"
if [[ ! -f "$demo/radio.img" ]]; then
  "$build/tools/demo-image/kanalkit-make-image" "$here/demo_channels.csv" "$demo/radio.img"
fi
rm -f "$demo/radio-sim.ready"
"$build/tools/radio-sim/kanalkit-radio-sim" --image "$demo/radio.img" --write-back --link-dir "$demo" \
  --link-name com1 --ready-file "$demo/radio-sim.ready" --log "$demo/radio-sim.log" \
  >"$demo/radio-sim.out" 2>&1 </dev/null &
pid=$!
for _ in $(seq 100); do
  [[ -f "$demo/radio-sim.ready" ]] && { echo "$pid"; exit 0; }
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
echo "kanalkit-radio-sim did not start; see $demo/radio-sim.out" >&2
kill "$pid" 2>/dev/null || true
exit 1
