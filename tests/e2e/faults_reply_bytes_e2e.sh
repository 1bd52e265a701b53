#!/usr/bin/env bash
# Readouts from a radio whose read answers carry one byte or three instead of two. The program
# keeps its reply rule (a single waiting byte is the reply; of more, the second, and the rest
# waits for the next exchange), so the bytes shift, and it still ends normally with a complete
# table of 210 rows.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\nM; ;002;USB;01420000;        ;   ;DX      ; \r\n' \
  >"$WORK/channels.csv"
"$MAKE_IMAGE" "$WORK/channels.csv" "$WORK/radio.img"

# in_use_rows FILE: the channel numbers whose row shows a mode.
in_use_rows() { tr -d '\r' <"$1" | awk -F';' 'NR > 1 && $4 != "   " { printf "%d ", $3 }'; }

check_table() {  # check_table FILE: 210 rows after the header, in channel order
  python3 - "$1" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
assert lines[-1] == b"", "the last line has no CR LF"
rows = lines[1:-1]
assert len(rows) == 210, f"{len(rows)} rows"
for n, row in enumerate(rows, 1):
    assert row[:1] == (b"M" if n <= 200 else b"P") and row[4:7] == b"%03d" % n, row
PY
}

start_display
settings 1 38400

# One byte: each read yields the byte at the address sent, one below the one meant. The first
# map read gets the byte before the map (0), the second gets map byte 0 (channels 1 and 2), so
# channels 9 and 10 are read as if in use, and 1 and 2 are not.
start_sim --image "$WORK/radio.img" --one-byte
start_kanalkit
keys alt+d v
wait_exit 60
stop_sim
check_table "$WORK/KANALKIT.CSV" || fail "one byte: the table is not complete"
[[ "$(in_use_rows "$WORK/KANALKIT.CSV")" == "9 10 " ]] ||
  fail "one byte: channels shown in use: $(in_use_rows "$WORK/KANALKIT.CSV")"
echo "one-byte answers: exit code 0, complete table, channels 9 and 10 read in place of 1 and 2"

# Three bytes: the first read still yields its second byte, and every answer leaves one byte
# waiting, so from then on each exchange yields an older byte. Channel 1 is read from the right
# map byte; what follows is shifted, but the run ends normally.
start_sim --image "$WORK/radio.img" --three-bytes --log "$WORK/three.log"
start_kanalkit
keys alt+d v
wait_exit 240
stop_sim
check_table "$WORK/KANALKIT.CSV" || fail "three bytes: the table is not complete"
[[ "$(in_use_rows "$WORK/KANALKIT.CSV")" == "1 "* ]] ||
  fail "three bytes: channel 1 not read: $(in_use_rows "$WORK/KANALKIT.CSV")"
echo "three-byte answers: exit code 0, complete table, $(wc -l <"$WORK/three.log") frames," \
  "channels read: $(in_use_rows "$WORK/KANALKIT.CSV")"
