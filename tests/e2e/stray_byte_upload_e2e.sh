#!/usr/bin/env bash
# Uploads with one stray byte on the line between a whole answer and the next one, in both
# modes: it would shift the next map read by one, and the map pair written from it would mark
# other channels in use. The program must write nothing wrong: either it completes (the exchange
# retried) with exactly the table's image, or it stops with message 798 and exit code 1, every
# bit of the radio either as before or as the table asks, and no channel marked in use unless
# its record is the table's.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;      -R;   ;ANRUF 2M;*\r\nM; ;002;USB;01420000;        ;   ;DX      ; \r\n' \
  >"$WORK/FT_STRAY.CSV"
"$MAKE_IMAGE" "$WORK/FT_STRAY.CSV" "$WORK/expected.img"
python3 -c "import random,sys; r=random.Random(857); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(65536)))" \
  >"$WORK/before.img"

start_display
settings 1 38400
# Every answer 60 ms after its command; the stray byte 30 ms after the answer, so it arrives
# after the next command went out and well before that command's answer. In this image channels
# 1 and 2 are empty, channel 1's slot filled, channel 2's never. Normal mode: frames 1 to 56 read
# the two maps, 57 to 73 read channel 1's bytes 6 and 7 and write it, frame 74 is channel 2's
# first map read, its second (frame 75) would get the stray byte first. Fast mode: the maps in
# 60 frames, channel 1 in 17 (frame 77 sets its bit); channel 2's one map read follows.
failed=()
for run in "normal 74" "fast 77"; do
  read -r mode frame <<<"$run"
  args=()
  [[ $mode == fast ]] && args=(--fast)
  start_sim --image "$WORK/before.img" --save "$WORK/after.img" --latency-ms 60 \
    --stray-byte-after "$frame" --stray-ms 30 --log "$WORK/$mode.log"
  start_kanalkit "${args[@]}"
  keys alt+d z
  choose_file "$WORK/FT_STRAY.CSV"
  transfer_end 60
  stop_sim
  grep -q "stray byte EE" "$WORK/$mode.log" || fail "$mode: the stray byte was not sent"
  if python3 - "$WORK/before.img" "$WORK/expected.img" "$WORK/after.img" "$mode" "$ENDED" <<'PY'
import sys
before, expected, after = (open(p, "rb").read() for p in sys.argv[1:4])
mode, ended = sys.argv[4:6]
want = bytearray(before)
def stored(n, k):                        # where record byte k of channel n is kept
    return 1320 + 28 * n + 1 + k
pairs = [0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26]
for n in (1, 2):
    if before[1322] >> (n - 1) & 1:      # filled: written whole, the tone flags cleared
        for k in pairs:
            want[stored(n, k):stored(n, k) + 2] = expected[stored(n, k):stored(n, k) + 2]
        for k in (6, 7):
            want[stored(n, k)] &= ~0x40
    else:                                # never filled: zeroed, then the row's record
        want[stored(n, 0):stored(n, 28)] = expected[stored(n, 0):stored(n, 28)]
        want[stored(n, 6):stored(n, 12)] = bytes(6)
want[1295] |= 0x03                       # channels 1 and 2 in use
want[1322] |= 0x03                       # and filled
if ended == "done":
    bad = [a for a in range(65536) if after[a] != want[a]]
    if bad:
        sys.exit(f"{mode}: exit code 0, but {len(bad)} bytes are not the table's image, "
                 f"first at {bad[0]}: {after[bad[0]]:#04x}, expected {want[bad[0]]:#04x}")
else:
    wrong = [a for a in range(65536) if (after[a] ^ before[a]) & (after[a] ^ want[a])]
    if wrong:
        sys.exit(f"{mode}: after the 798 box, {len(wrong)} bytes hold bits neither the radio's "
                 f"nor the table's, first at {wrong[0]}")
    for n in (1, 2):
        record = range(stored(n, 0), stored(n, 28))
        in_use = after[1295] >> (n - 1) & 1
        changed = in_use != (before[1295] >> (n - 1) & 1) or any(after[a] != before[a] for a in record)
        if in_use and changed and any(after[a] != want[a] for a in record):
            sys.exit(f"{mode}: channel {n} marked in use with a half-written record")
print(f"{mode}: {'completed, the table image exactly' if ended == 'done' else '798 box, nothing wrong written'}")
PY
  then :; else failed+=("$mode"); fi
done
((${#failed[@]} == 0)) || fail "wrong bytes written in: ${failed[*]}"
