#!/usr/bin/env bash
# Installs what is missing, builds the program, kanalkit-table, the simulator and the image maker
# (not the tests), and starts kanalkit in the folder demo/ against the radio simulator, which
# serves a demo memory image there as COM1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
dir=$("$root/scripts/build.sh" kanalkit kanalkit-table kanalkit-radio-sim kanalkit-make-image |
  tail -n 1)
demo=$root/demo
sim=$("$root/tools/demo-image/start-demo-radio.sh" "$dir" "$demo")
trap 'kill "$sim" 2>/dev/null || true' EXIT

echo "Demo radio on COM1 in $demo. Accept the disclaimer with Ja, then choose CAT > 38400 (any speed"
echo "works) and COM > COM1, and Daten > Vom FT857D lesen: the channels go to demo/KANALKIT.CSV."
echo "kanalkit-table is $dir/tools/kanalkit-table/kanalkit-table; afterwards, for example:"
echo "  $dir/tools/kanalkit-table/kanalkit-table check $demo/KANALKIT.CSV"
cd "$demo"
"$dir/kanalkit"
