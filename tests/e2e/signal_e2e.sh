#!/usr/bin/env bash
# SIGTERM in the middle of a readout: kanalkit keeps the rows read so far, gives the port its
# earlier line settings back, closes it and ends with status 143 (128 + 15) within 2 s.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
start_display
start_sim --image "$WORK/radio.img" --log "$WORK/frames.log"
before=$(grep "line:" "$WORK/sim.out" | tail -n 1)
settings 1 38400
start_kanalkit
keys alt+d v
# 100 frames: past the map (28), channels 1 and 8 (29 each) and the confirmation of their group.
frames_at_least() { (($(wc -l <"$WORK/frames.log" 2>/dev/null || echo 0) >= $1)); }
wait_for 30 frames_at_least 100 || fail "the readout did not start"
# Milliseconds, not the whole seconds of $SECONDS, which may count 1.1 s as 2.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
kill -TERM "$KANALKIT_PID"
start=$(now_ms)
code=0
wait "$KANALKIT_PID" || code=$?
took=$(($(now_ms) - start))
((took <= 2000)) || fail "kanalkit took $took ms to end"
[[ $code -eq 143 ]] || fail "exit code $code, expected 143"
# The simulator reports the line settings it sees as it notices them.
last_line() { grep "line:" "$WORK/sim.out" | tail -n 1; }
line_back() { [[ "$(last_line)" == "$before" ]]; }
wait_for 5 line_back || true
stop_sim
after=$(last_line)
[[ "$after" == "$before" ]] || fail "line settings after the end: '$after', before: '$before'"
grep -q "line: 38400 8N2" "$WORK/sim.out" || fail "the readout never set 38400 8N2"
rows=$(($(wc -l <"$WORK/KANALKIT.CSV") - 1))
((rows >= 1)) || fail "no row kept"
cmp -n "$(stat -c %s "$WORK/KANALKIT.CSV")" "$WORK/KANALKIT.CSV" "$DATA/e2e_channels.csv" ||
  fail "the rows kept are not the radio's"
echo "SIGTERM: status 143, $rows rows kept, line settings back to '${before#line: }'"
