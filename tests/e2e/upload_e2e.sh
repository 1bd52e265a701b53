#!/usr/bin/env bash
# An upload through the simulator, driven as a user would: Alt+D, then Z, then the table's path
# typed into the file dialog. A box says what was written and cleared. The radio that held other
# data must end up with the table's channels, every byte the upload must not touch as it was: a
# channel written into a slot never filled is zeroed first and marked filled, one written whole
# into a filled slot keeps its tone codes with the tone flags (bit 6 of bytes 6 and 7) cleared.
# Nothing is kept in the home folder.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

# A radio full of other data: a fixed pseudo-random image.
python3 -c "import random,sys; r=random.Random(857); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(65536)))" \
  >"$WORK/before.img"
"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/expected.img"
cp "$DATA/e2e_channels.csv" "$WORK/FT_E2E.CSV"

start_display
start_sim --image "$WORK/before.img" --save "$WORK/after.img"
settings 1 9600
start_kanalkit
keys alt+d z
choose_file "$WORK/FT_E2E.CSV"
text=$(finished 200)
# Of the 204 rows without a channel, 101 clear a channel the image had in use; the others find
# theirs empty and leave it so.
[[ $text == "Fertig: 6 Kanäle geschrieben, 103 unverändert, 101 gelöscht" ]] || fail "box: $text"
wait_exit 30
stop_sim
# The file dialog keeps no state in the home folder (Qt's would go to ~/.config/QtProject.conf).
kept=$(find "$HOME" -type f)
[[ -z $kept ]] || fail "files kept outside the working folder: $kept"

python3 - "$WORK/before.img" "$WORK/expected.img" "$WORK/after.img" "$DATA/e2e_channels.csv" <<'PY'
import sys
before, expected, after = (open(p, "rb").read() for p in sys.argv[1:4])
rows = open(sys.argv[4], "rb").read().split(b"\r\n")[1:211]
in_use = {int(r[4:7]) for r in rows if r[8:11].strip() and r[12:20].strip()}
def filled(image, n):
    return (image[1322 + (n - 1) // 8] >> ((n - 1) % 8)) & 1
bad = []
for n in range(1, 211):
    stored = 1320 + 28 * n + 1          # record byte 0 of channel n
    for k in range(28):
        a = stored + k
        if n not in in_use:
            want = before[a]
        elif k not in range(6, 12):
            want = expected[a]
        elif not filled(before, n):
            want = 0
        else:
            want = before[a] & ~0x40 if k in (6, 7) else before[a]
        if after[a] != want:
            bad.append(f"channel {n} byte {k}: {after[a]:#04x}, expected {want:#04x}")
    q, b = (n - 1) // 8, (n - 1) % 8
    bit = (after[1295 + q] >> b) & 1
    if bit != (n in in_use):
        bad.append(f"channel {n}: map bit {bit}")
    if filled(after, n) != (filled(before, n) or n in in_use):
        bad.append(f"channel {n}: filled bit {filled(after, n)}")
if after[1321] & 0xFC != before[1321] & 0xFC or after[1348] & 0xFC != before[1348] & 0xFC:
    bad.append("unused bits of a map's last byte changed")
outside = [a for a in range(65536) if after[a] != before[a]
           and not (1295 <= a <= 1348 or 1349 <= a <= 1320 + 28 * 210 + 28)]
if outside:
    bad.append(f"{len(outside)} bytes outside channel memory changed, first at {outside[0]}")
if bad:
    print("\n".join(bad[:20]))
    sys.exit(1)
print(f"upload: {len(in_use)} channels written, the rest untouched")
PY
