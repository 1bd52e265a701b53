#!/usr/bin/env bash
# Fast readouts of a radio that turns slow, with two noise bytes ahead of its first slow answer:
# taken for that answer, they would shift every later answer by one and put invented rows into
# the table. The program must write nothing wrong: it completes with exactly the radio's table,
# or it stops with message 798 and exit code 1, and every row it wrote is the radio's.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

two_channel_radio

start_display
settings 1 38400
# 5 ms, then 120 ms from frame 5 (in the map) on, noise 30 ms after frame 5; 60 ms, then
# 200 ms from frame 20 (in channel 1's record) on, two zero bytes 30 ms after frame 20.
cases=("--latency-ms 5 --latency-from 5:120 --noise-after 5:30:A5A5"
  "--latency-ms 60 --latency-from 20:200 --noise-after 20:30:0000")
failed=()
for i in "${!cases[@]}"; do
  rm -f "$WORK/KANALKIT.CSV" "$WORK/KANALKIT.BAK" "$WORK/KANALKIT.MEM"
  # shellcheck disable=SC2086
  start_sim --image "$WORK/radio.img" ${cases[$i]} --log "$WORK/case$i.log"
  start_kanalkit --fast
  keys alt+d v
  transfer_end 120
  stop_sim
  grep -q ", noise " "$WORK/case$i.log" || fail "case $i: the noise was not sent"
  judge_faulted_readout "case $i"
done
((${#failed[@]} == 0)) || fail "wrong rows written in case(s): ${failed[*]}"
