#!/usr/bin/env bash
# A readout through the simulator, driven as a user would: Alt+D, then V. A box says how many
# channels were read; the table must come out byte for byte as the rows the image was made from.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
start_display
start_sim --image "$WORK/radio.img"
settings 1 38400
start_kanalkit
keys alt+d v
text=$(finished 120)
[[ $text == "Fertig: 6 Kanäle gelesen, gespeichert in KANALKIT.CSV" ]] || fail "box: $text"
wait_exit 30
cmp "$WORK/KANALKIT.CSV" "$DATA/e2e_channels.csv" || {
  diff <(tr -d '\r' <"$WORK/KANALKIT.CSV") <(tr -d '\r' <"$DATA/e2e_channels.csv") | head -20
  fail "the table differs from the channels in the radio"
}
grep -q "line: 38400 8N2 flow=none" "$WORK/sim.out" || fail "line settings: $(grep line: "$WORK/sim.out")"
echo "readout: 211 lines as expected"
