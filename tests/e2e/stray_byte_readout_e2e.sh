#!/usr/bin/env bash
# Readouts with one stray byte on the line between a whole answer and the next one, in both
# modes: it would shift the next record read by one and put a wrong row into the table. The
# program must write nothing wrong: either it completes (the exchange retried) with exactly the
# radio's table, or it stops with message 798 and exit code 1, and every row it wrote is the
# radio's.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

two_channel_radio

start_display
settings 1 38400
# Every answer 60 ms after its command; the stray byte 30 ms after the answer to frame 1 (the
# first map read), so it arrives after frame 2 (channel 1's first record read) went out and
# well before its answer.
failed=()
for mode in normal fast; do
  args=()
  [[ $mode == fast ]] && args=(--fast)
  rm -f "$WORK/KANALKIT.CSV" "$WORK/KANALKIT.BAK"
  start_sim --image "$WORK/radio.img" --latency-ms 60 --stray-byte-after 1 --stray-ms 30 \
    --log "$WORK/$mode.log"
  start_kanalkit "${args[@]}"
  keys alt+d v
  transfer_end 120
  stop_sim
  grep -q "stray byte EE" "$WORK/$mode.log" || fail "$mode: the stray byte was not sent"
  judge_faulted_readout "$mode"
done
((${#failed[@]} == 0)) || fail "wrong rows written in: ${failed[*]}"
