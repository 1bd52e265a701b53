#!/usr/bin/env bash
# Uploads that the radio or the cable breaks off in the middle of a row: the radio falls silent,
# or the device disappears (a USB cable pulled). Each time message 798 shows in a box naming the
# channel being written; after OK kanalkit ends with exit code 1. The first row is written
# whole, the broken row's channel stays marked empty with only the pairs sent before written,
# and nothing else in the radio changes.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;      -R;   ;ANRUF 2M;*\r\nM; ;002;USB;01420000;        ;   ;DX      ; \r\n' \
  >"$WORK/FT_FAULT.CSV"
"$MAKE_IMAGE" "$WORK/FT_FAULT.CSV" "$WORK/expected.img"
python3 -c "import random,sys; r=random.Random(857); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(65536)))" \
  >"$WORK/before.img"

start_display
settings 1 9600
# Frames 1 to 56 read the used and the filled map (channels 1 and 2 are empty in this image,
# channel 1's slot filled, channel 2's never); frames 57 to 59 read channel 1's bytes 6 and 7
# (a record written whole clears the tone flags), 60 to 73 write it (it is never marked empty,
# so it has no clearing map write); of channel 2, frames 74 and 75 read the map pair, 76 clears
# its bit, 77 to 79 write record bytes 0 to 5; frame 80 is the first that does not reach the
# radio.
for fault in "--silent-from 80" "--hangup-at 80"; do
  # shellcheck disable=SC2086
  start_sim --image "$WORK/before.img" --save "$WORK/after.img" $fault
  start_kanalkit
  keys alt+d z
  choose_file "$WORK/FT_FAULT.CSV"
  no_answer_box "$fault"
  grep -q "als Kanal 2 geschrieben wurde" <<<"$BOX" || fail "$fault: box: $BOX"
  stop_sim
  python3 - "$WORK/before.img" "$WORK/expected.img" "$WORK/after.img" "$fault" <<'PY' || fail "$fault"
import sys
before, expected, after = (open(p, "rb").read() for p in sys.argv[1:4])
want = bytearray(before)
def record(n, pairs):
    stored = 1320 + 28 * n + 1          # record byte 0 of channel n
    for k in pairs:
        want[stored + k:stored + k + 2] = expected[stored + k:stored + k + 2]
record(1, [0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26])
record(2, [0, 2, 4])
want[1295] = (before[1295] | 0x01) & ~0x02 & 0xFF   # channel 1 in use, channel 2 empty
bad = [a for a in range(65536) if after[a] != want[a]]
if bad:
    print(f"{sys.argv[4]}: {len(bad)} bytes differ, first at {bad[0]}: "
          f"{after[bad[0]]:#04x}, expected {want[bad[0]]:#04x}")
    sys.exit(1)
PY
  echo "upload with $fault: 798 box, exit code 1, channel 1 written, channel 2 marked empty"
done
