#!/usr/bin/env bash
# A radio whose two answer bytes arrive apart, the second one after the program's pause: the
# program waits for the whole answer, so the table comes out right (taking the first byte and
# leaving the second for the next exchange would shift every later reply by one address).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

two_channel_radio

start_display
settings 1 38400
# The first byte 40 ms after the command, the second 30 ms later: past the 55 ms pause.
start_sim --image "$WORK/radio.img" --latency-ms 40 --split-ms 30
start_kanalkit
keys alt+d v
finished 60 >/dev/null
wait_exit 30
stop_sim
cmp "$WORK/KANALKIT.CSV" "$WORK/expected.csv" || {
  diff <(tr -d '\r' <"$WORK/KANALKIT.CSV") <(tr -d '\r' <"$WORK/expected.csv") | head
  fail "split answers: the table is not the radio's"
}
echo "split answers: the table as in the radio"
