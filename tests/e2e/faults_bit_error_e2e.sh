#!/usr/bin/env bash
# A bit error in one answer of the simulator (--bit-error), in a readout and in a send, each in
# the normal and the fast mode, on real US memory with eight channels in use. The answer hit is
# the first to carry a byte that one read alone would leave unconfirmed: the last read of a run
# (normal mode) or a middle pair (fast mode). The program must keep nothing wrong: it finishes
# with exactly the fault-free result (the table and KANALKIT.MEM, or the radio's memory), or it
# stops with message 798 and exit code 1, and then the table holds only whole rows of the
# fault-free table and no KANALKIT.MEM, or every byte of the radio is what it held or what the
# send writes.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

# The US memory with channels 1, 9, 16 and 18 to 22 in use; the others' bytes stay as they are.
python3 - "$DATA/real-memory/ft857-us-allrecs.eeprom" "$WORK/radio.img" <<'PY'
import sys
image = bytearray(open(sys.argv[1], "rb").read())
image[1295:1322] = bytes(27)
for n in (1, 9, 16, 18, 19, 20, 21, 22):
    image[1295 + (n - 1) // 8] |= 1 << ((n - 1) % 8)
open(sys.argv[2], "wb").write(image)
PY

# Where the simulator keeps record byte K of channel N.
record_byte() { echo $((1349 + 28 * ($1 - 1) + $2)); }

# run MODE [TABLE] [SIM-OPTION...]: a readout (TABLE "") or the send of TABLE against the
# simulator holding radio.img; its memory lands in after.img, its log in sim.log; ENDED says how
# it ended.
run() {
  local mode=$1 table=$2
  shift 2
  rm -f "$WORK"/KANALKIT.CSV "$WORK"/KANALKIT.BAK "$WORK"/KANALKIT.MEM "$WORK"/KANALKIT.BAK.MEM
  start_sim --image "$WORK/radio.img" --save "$WORK/after.img" --log "$WORK/sim.log" "$@"
  # shellcheck disable=SC2086
  start_kanalkit $mode
  if [[ -z $table ]]; then
    keys alt+d v
  else
    keys alt+d z
    choose_file "$table"
  fi
  transfer_end 120
  stop_sim
}

# first_read ADDRESS FIRST|SECOND: the first frame in sim.log that reads the byte at ADDRESS as
# the first or the second byte of its answer.
first_read() {
  python3 - "$WORK/sim.log" "$1" "$2" <<'PY'
import re, sys
want = int(sys.argv[2]) - (1 if sys.argv[3] == "SECOND" else 0)
for line in open(sys.argv[1]):
    m = re.match(r"frame (\d+): (\w\w) (\w\w) 00 00 BB: read", line)
    if m and int(m.group(2) + m.group(3), 16) == want:
        print(m.group(1))
        break
else:
    sys.exit("no such read")
PY
}

failed=()

# judge_readout NAME: against the fault-free readout in expected.csv and expected.mem.
judge_readout() {
  if [[ $ENDED == "done" ]]; then
    if cmp -s "$WORK/KANALKIT.CSV" "$WORK/expected.csv" && cmp -s "$WORK/KANALKIT.MEM" "$WORK/expected.mem"; then
      echo "$1: finished, the table and KANALKIT.MEM as in the radio"
      return
    fi
    diff <(tr -d '\r' <"$WORK/KANALKIT.CSV") <(tr -d '\r' <"$WORK/expected.csv") | head -6 || true
    echo "$1: finished with exit code 0, but the table or KANALKIT.MEM is not the radio's"
  else
    local size
    size=$(wc -c <"$WORK/KANALKIT.CSV")
    if cmp -s "$WORK/KANALKIT.CSV" <(head -c "$size" "$WORK/expected.csv") &&
      [[ "$(tail -c 2 "$WORK/KANALKIT.CSV" | od -An -c | tr -d ' ')" == '\r\n' ]] &&
      [[ ! -e "$WORK/KANALKIT.MEM" ]]; then
      echo "$1: 798 box, $(($(wc -l <"$WORK/KANALKIT.CSV") - 1)) rows kept, all as in the radio"
      return
    fi
    echo "$1: after the 798 box the table holds a row that is not the radio's, or a KANALKIT.MEM"
  fi
  failed+=("$1")
}

# judge_send NAME EXPECTED-IMAGE: finished with exactly that memory, or stopped with every map
# bit and record byte the radio's or the send's, and every channel in use whole.
judge_send() {
  local verdict
  if verdict=$(python3 - "$WORK/radio.img" "$2" "$WORK/after.img" "$ENDED" <<'PY'
import sys
before, want, after = (open(p, "rb").read() for p in sys.argv[1:4])
done = sys.argv[4] == "done"
if done:
    bad = [a for a in range(65536) if after[a] != want[a]]
    if bad:
        a = bad[0]
        print(f"finished with exit code 0, but address {a} (channel {(a - 1349) // 28 + 1} byte "
              f"{(a - 1349) % 28}) is {after[a]:#04x}, the send writes {want[a]:#04x}")
        sys.exit(1)
    print("finished, the radio as the send leaves it")
    sys.exit(0)
for a in range(65536):
    mixed = (after[a] ^ before[a]) & (after[a] ^ want[a])
    if (mixed if 1295 <= a <= 1321 else after[a] not in (before[a], want[a])):
        print(f"after the 798 box address {a} is {after[a]:#04x}: before {before[a]:#04x}, "
              f"the send writes {want[a]:#04x}")
        sys.exit(1)
for n in range(1, 211):
    q, b, at = 1295 + (n - 1) // 8, (n - 1) % 8, 1349 + 28 * (n - 1)
    if after[q] >> b & 1 and after[at:at + 28] not in (
            before[at:at + 28] if before[q] >> b & 1 else None,
            want[at:at + 28] if want[q] >> b & 1 else None):
        print(f"after the 798 box channel {n} is in use with a mixed record")
        sys.exit(1)
print("798 box, nothing wrong written")
PY
  ); then
    echo "$1: $verdict"
  else
    echo "$1: $verdict"
    failed+=("$1")
  fi
}

start_display
settings 1 38400

# The readouts. Normal mode: the last read of channel 1's record carries its last name byte
# ("m" of "Canton2m") as its second byte; fast mode: the pair of name bytes 20 and 21.
run "" ""
[[ $ENDED == "done" ]] || fail "the fault-free readout did not finish"
cp "$WORK/KANALKIT.CSV" "$WORK/expected.csv"
cp "$WORK/KANALKIT.MEM" "$WORK/expected.mem"
frame=$(first_read "$(record_byte 1 27)" SECOND)
run "" "" --bit-error "$frame:0001"
grep -q "bit error" "$WORK/sim.log" || fail "normal readout: no bit error sent"
judge_readout "normal readout, bit error in the answer to frame $frame"
run --fast ""
frame=$(first_read "$(record_byte 1 20)" FIRST)
run --fast "" --bit-error "$frame:0101"
judge_readout "fast readout, bit error in the answer to frame $frame"

# The sends: channels 18 to 22 with the s mark toggled, 19 and 21 renamed; for the fast mode
# channel 19 is renamed in a row before them too (a channel two rows name). The bit error hits
# channel 18's FM step byte in the normal mode (the only byte of its run of reads) and channel
# 19's bytes 2 and 3 in the fast mode (a middle pair of its run).
python3 - "$WORK/expected.csv" "$WORK/FT_EDIT.CSV" "$WORK/FT_FOLD.CSV" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
def edited(n, name=None, toggle=True):
    f = lines[n].split(b";")
    if toggle:
        f[1] = b" " if f[1] == b"*" else b"*"
    if name:
        f[7] = name
    return b";".join(f)
rows = [edited(n, {19: b"NEUNZEHN", 21: b"EINUNDZW"}.get(n)) for n in range(18, 23)]
open(sys.argv[2], "wb").write(b"\r\n".join([lines[0]] + rows) + b"\r\n")
first = edited(19, b"NEUNZEHN", toggle=False)
open(sys.argv[3], "wb").write(b"\r\n".join([lines[0], first] + rows) + b"\r\n")
PY
run "" "$WORK/FT_EDIT.CSV"
[[ $ENDED == "done" ]] || fail "the fault-free normal send did not finish"
cp "$WORK/after.img" "$WORK/edit.img"
frame=$(first_read "$(record_byte 18 3)" SECOND)
run "" "$WORK/FT_EDIT.CSV" --bit-error "$frame:0001"
judge_send "normal send, bit error in the answer to frame $frame" "$WORK/edit.img"
run --fast "$WORK/FT_FOLD.CSV"
[[ $ENDED == "done" ]] || fail "the fault-free fast send did not finish"
cp "$WORK/after.img" "$WORK/fold.img"
frame=$(first_read "$(record_byte 19 2)" FIRST)
run --fast "$WORK/FT_FOLD.CSV" --bit-error "$frame:0101"
judge_send "fast send, two rows on a channel, bit error in the answer to frame $frame" "$WORK/fold.img"

((${#failed[@]} == 0)) || fail "something wrong kept in: $(printf "%s; " "${failed[@]}")"
