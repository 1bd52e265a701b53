#!/usr/bin/env bash
# kanalkit.exe under Wine, logging off in the middle of a readout (Wine's wineboot --end-session
# sends WM_QUERYENDSESSION): kanalkit asks the session to wait, ends the readout as on SIGTERM on
# Linux, keeps the rows read so far, closes the port and ends with status 143 (128 + 15).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
start_display
start_sim_com1 --image "$WORK/radio.img" --log "$WORK/frames.log"
settings 1 38400
use_windows
start_kanalkit
keys alt+d v
frames_at_least() { (($(wc -l <"$WORK/frames.log" 2>/dev/null || echo 0) >= $1)); }
# Into the records, past the used map (each of its bytes confirmed by a second answer): rows
# are kept by then.
wait_for 60 frames_at_least 100 || fail "the readout did not start"
timeout 30 wine wineboot --end-session >"$WORK/wineboot.out" 2>&1 &
wineboot=$!
code=0
wait_exit_code() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$KANALKIT_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "kanalkit did not end within $1 s after the session's end"
    sleep 0.2
  done
  wait "$KANALKIT_PID" || code=$?
}
wait_exit_code 20
wait "$wineboot" 2>/dev/null || true
[[ $code -eq 143 ]] || fail "exit code $code, expected 143"
frames=$(wc -l <"$WORK/frames.log")
stop_sim
rows=$(($(wc -l <"$WORK/KANALKIT.CSV") - 1))
((rows >= 1)) || fail "no row kept"
cmp -n "$(stat -c %s "$WORK/KANALKIT.CSV")" "$WORK/KANALKIT.CSV" "$DATA/e2e_channels.csv" ||
  fail "the rows kept are not the radio's"
echo "session end: status 143, $rows rows kept after $frames frames"
