#!/usr/bin/env bash
# kanalkit --demo: the simulated radio inside the program, no simulator, no port. The first run
# makes the demo radio's memory file in the working folder and reads the demo channels; a run
# on a memory file put there reads that radio, in the normal mode, byte for byte.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

demo_table=$here/../../tools/demo-image/demo_channels.csv
"$MAKE_IMAGE" "$demo_table" "$WORK/demo.img"

start_display
settings 1 38400
start_kanalkit --demo --fast
xdotool search --name "KANALKIT.EXE.*DEMO" >/dev/null || fail "the title does not say DEMO"
keys alt+d v
finished 60 >/dev/null
wait_exit 30
cmp "$WORK/radio.img" "$WORK/demo.img" || fail "the first run did not make the demo memory"
python3 - "$demo_table" "$WORK/KANALKIT.CSV" <<'PY' || fail "the demo channels were not read"
import sys
demo, read = (open(p, "rb").read().split(b"\r\n")[1:-1] for p in sys.argv[1:3])
rows = {int(r[4:7]): r for r in read}
assert len(read) == 210 and sorted(rows) == list(range(1, 211)), len(read)
for r in demo:
    assert rows[int(r[4:7])] == r, (r, rows[int(r[4:7])])
assert sum(1 for r in read if r[8:11] != b"   ") == len(demo)
PY

# A radio of three channels in the working folder is the one the next run reads.
printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\nM; ;002;USB; 1420000;        ;   ;DX      ; \r\nM;*;003;FM ;43850000;      -R;   ;DB0XY   ;*\r\n' \
  >"$WORK/channels.csv"
"$MAKE_IMAGE" "$WORK/channels.csv" "$WORK/radio.img"
readout_of "$WORK/channels.csv" >"$WORK/expected.csv"
start_kanalkit --demo
keys alt+d v
finished 60 >/dev/null
wait_exit 30
cmp "$WORK/KANALKIT.CSV" "$WORK/expected.csv" || {
  diff <(tr -d '\r' <"$WORK/KANALKIT.CSV") <(tr -d '\r' <"$WORK/expected.csv") | head
  fail "the table is not the demo radio's"
}
echo "demo: the demo channels, then the radio in the working folder"
