#!/usr/bin/env bash
# The backup before a send, through the simulator in fast mode: a readout leaves KANALKIT.MEM;
# a send then moves a repeater channel (its tone mode and steps go) and adds a channel;
# kanalkit --restore KANALKIT.MEM gives back the channel memory as it was read and touches
# nothing outside it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/made.img"
# Channel 8 gets what no table carries: tone squelch 103.5 Hz, a DCS code, steps, a clarifier;
# bytes outside channel memory are set too.
python3 - "$WORK/made.img" "$WORK/radio.img" <<'PY'
import sys
image = bytearray(open(sys.argv[1], "rb").read())
at = 1320 + 28 * 8 + 1
image[at + 3], image[at + 4] = 0x4E, 0x05
image[at + 6:at + 12] = bytes([13, 13, 20, 20, 0x12, 0x34])
image[100], image[1294], image[7300] = 0x5A, 0xA5, 0x77
open(sys.argv[2], "wb").write(image)
PY

start_display
start_sim --image "$WORK/radio.img" --save "$WORK/after.img"
settings 1 38400

start_kanalkit --fast
keys alt+d v
text=$(finished 60)
[[ $text == "Fertig: 6 Kanäle gelesen, gespeichert in KANALKIT.CSV" ]] || fail "readout box: $text"
wait_exit 30
[[ -s "$WORK/KANALKIT.MEM" ]] || fail "the readout left no KANALKIT.MEM"

printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;008;FM ;14572500;      -R;   ;        ; \r\nM; ;007;FM ;14550000;        ;   ;NEU     ; \r\n' \
  >"$WORK/FT_SEND.CSV"
start_kanalkit --fast
keys alt+d z
choose_file "$WORK/FT_SEND.CSV"
text=$(finished 60)
[[ $text == "Fertig: 2 Kanäle geschrieben"* ]] || fail "send box: $text"
wait_exit 30

start_kanalkit --fast --restore KANALKIT.MEM
keys alt+d z
text=$(finished 60)
[[ $text == "Fertig: 6 Kanäle aus KANALKIT.MEM wiederhergestellt, 1 gelöscht" ]] ||
  fail "restore box: $text"
wait_exit 30
stop_sim

channel_memory_alike "$WORK/radio.img" "$WORK/after.img" ||
  fail "the restore did not give back the channel memory as it was read"
echo "restore: the channel memory as it was read"
