#!/usr/bin/env bash
# Readouts from a radio whose read answers carry one byte or three instead of two. A read is
# answered by two bytes; the program waits for both. One byte is no whole answer: message 798
# after the deadline, exit code 1. A third byte may be a stray byte ahead of a shifted answer:
# the read is sent once more and, failing again, the readout ends with message 798 and nothing
# taken from such an answer in the table.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

two_channel_radio

start_display
settings 1 38400

# One byte: the first map read never gets its second byte.
start_sim --image "$WORK/radio.img" --one-byte
start_kanalkit
keys alt+d v
no_answer_box "one byte"
stop_sim
[[ "$(cat "$WORK/KANALKIT.CSV")" == $'m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r' ]] ||
  fail "one byte: table: $(od -c "$WORK/KANALKIT.CSV" | head -3)"
echo "one-byte answers: 798 box, exit code 1, header only"

# Three bytes: every read fails twice, so the first map read ends the readout.
start_sim --image "$WORK/radio.img" --three-bytes --log "$WORK/three.log"
start_kanalkit
keys alt+d v
no_answer_box "three bytes"
stop_sim
[[ "$(cat "$WORK/KANALKIT.CSV")" == $'m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r' ]] ||
  fail "three bytes: table: $(od -c "$WORK/KANALKIT.CSV" | head -3)"
[[ $(grep -c '^frame ' "$WORK/three.log") == 2 ]] ||
  fail "three bytes: not one read and its retry: $(cat "$WORK/three.log")"
echo "three-byte answers: 798 box after one retry, exit code 1, header only"
