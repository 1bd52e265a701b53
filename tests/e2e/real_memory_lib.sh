# Round trips of real channel memory through the simulator: a readout, the unchanged table sent
# back, a table with one name changed, one frequency changed and one row added for an empty
# channel, and then kanalkit --restore with the readout's KANALKIT.MEM. Sourced by the real_memory_*_e2e.sh tests after e2e_lib.sh.

REAL="$DATA/real-memory"

# transfer IMAGE SAVE-AS [--fast] [TABLE]: one run of kanalkit against the simulator holding
# IMAGE; a readout without TABLE, else the send of TABLE. The simulator's memory lands in SAVE-AS.
# Prints the box's text.
transfer() {
  local image=$1 save=$2 mode=$3 table=${4:-} text
  start_sim --image "$image" --save "$save"
  # shellcheck disable=SC2086
  start_kanalkit $mode
  if [[ -z $table ]]; then
    keys alt+d v
  else
    keys alt+d z
    choose_file "$table"
  fi
  text=$(finished 900)
  wait_exit 30
  stop_sim
  echo "$text"
}

# changed_table READOUT OUT: the readout with the name of the first named channel changed, the
# frequency of the first other channel in use 10 kHz higher, and a row for the first empty
# channel. Prints the three channel numbers.
changed_table() {
  python3 - "$1" "$2" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
named = moved = added = None
for i, line in enumerate(lines[1:], 1):
    f = line.split(b";")
    if len(f) < 9:
        continue
    in_use = f[3].strip() and f[4].strip()
    if in_use and named is None and f[7].strip():
        named = i
        f[7] = b"GEAENDRT"
    elif in_use and moved is None:
        moved = i
        f[4] = b"%8d" % (int(f[4]) + 1000)
    elif not in_use and added is None:
        added = i
        f[3], f[4], f[7] = b"FM ", b"14552500", b"NEU     "
    lines[i] = b";".join(f)
open(sys.argv[2], "wb").write(b"\r\n".join(lines))
n = [int(lines[i].split(b";")[2]) for i in (named, moved, added)]
print(f"{n[0]}:name {n[1]}:whole {n[2]}:whole")
PY
}

# compare BEFORE AFTER [EXPECTED-IMAGE] [N:HOW...]: no byte of AFTER differs from BEFORE, except
# in each channel N named: HOW "name", its label bytes; "duplex", its duplex code (record byte 1
# bits 7-6); "whole", its record bytes 0 to 5 and 12 to 27, as in EXPECTED-IMAGE, and its map
# bit set; in a slot never filled also bytes 6 to 11 zeroed and the filled bit set, in a filled
# one the tone flags (bit 6 of bytes 6 and 7) cleared. Prints what differs.
compare() {
  python3 - "$@" <<'PY'
import sys
before, after = (open(p, "rb").read() for p in sys.argv[1:3])
expected = open(sys.argv[3], "rb").read() if len(sys.argv) > 3 and sys.argv[3] else None
allowed = {}  # address: the byte it must hold, or the bits that may change (a mask)
for change in sys.argv[4:]:
    n, how = change.split(":")
    n = int(n)
    s = 1320 + 28 * n + 1
    if how == "name":
        for a in range(s + 20, s + 28):
            allowed[a] = ("mask", 0xFF)
    elif how == "duplex":
        allowed[s + 1] = ("mask", 0xC0)
    else:
        for k in list(range(0, 6)) + list(range(12, 28)):
            allowed[s + k] = ("byte", expected[s + k])
        q, bit = 1295 + (n - 1) // 8, 1 << ((n - 1) % 8)
        allowed[q] = ("byte", before[q] | bit)
        if before[q + 27] & bit:
            for k in (6, 7):
                allowed[s + k] = ("byte", before[s + k] & ~0x40)
        else:
            for k in range(6, 12):
                allowed[s + k] = ("byte", 0)
            allowed[q + 27] = ("byte", before[q + 27] | bit)
bad = []
for a in range(65536):
    kind, value = allowed.get(a, ("mask", 0))
    if kind == "byte" and after[a] != value:
        bad.append(a)
    elif kind == "mask" and (after[a] ^ before[a]) & ~value & 0xFF:
        bad.append(a)
for a in bad[:10]:
    n, k = (a - 1321) // 28, (a - 1321) % 28
    print(f"address {a} (channel {n} byte {k}): {before[a]:#04x} -> {after[a]:#04x}")
sys.exit(1 if bad else 0)
PY
}

# round_trip IMAGE MODE [N:duplex...]: the three runs on IMAGE in MODE ("" or --fast), each
# compared. The channels given are splits to their own frequency inside the 2 m repeater
# sub-band, which every send writes with its duplex code as that rule says.
round_trip() {
  local image=$1 mode=$2 name text channels
  shift 2
  local resent=("$@") unchanged=$((210 - $#))
  name=$(basename "$image" .eeprom)${mode:+-fast}
  rm -f "$WORK"/KANALKIT.CSV "$WORK"/KANALKIT.BAK "$WORK"/KANALKIT.MEM "$WORK"/KANALKIT.BAK.MEM
  SECONDS_AT=$SECONDS
  text=$(transfer "$image" "$WORK/$name-read.img" "$mode")
  echo "$name readout: $text ($((SECONDS - SECONDS_AT)) s)"
  cmp -s "$image" "$WORK/$name-read.img" || fail "$name: the readout changed the memory"
  cp "$WORK/KANALKIT.CSV" "$WORK/FT_SAME.CSV"
  SECONDS_AT=$SECONDS
  text=$(transfer "$image" "$WORK/$name-same.img" "$mode" "$WORK/FT_SAME.CSV")
  echo "$name unchanged send: $text ($((SECONDS - SECONDS_AT)) s)"
  compare "$image" "$WORK/$name-same.img" "" "${resent[@]}" ||
    fail "$name: the unchanged send changed the memory"
  if (($# == 0)); then
    [[ $text == "Fertig: kein Kanal geschrieben, 210 unverändert" ]] || fail "$name: box: $text"
  else
    [[ $text == "Fertig: $# Kanäle geschrieben, $unchanged unverändert" ]] || fail "$name: box: $text"
  fi
  [[ -n ${ONLY_UNCHANGED:-} ]] && return
  channels=$(changed_table "$WORK/KANALKIT.CSV" "$WORK/FT_CHANGED.CSV")
  # What the rows of a new or moved channel encode to, written whole.
  "$MAKE_IMAGE" "$WORK/FT_CHANGED.CSV" "$WORK/$name-encoded.img"
  SECONDS_AT=$SECONDS
  text=$(transfer "$image" "$WORK/$name-changed.img" "$mode" "$WORK/FT_CHANGED.CSV")
  echo "$name changed send (channels $channels): $text ($((SECONDS - SECONDS_AT)) s)"
  [[ $text == "Fertig: $((3 + $#)) Kanäle geschrieben, $((unchanged - 3)) unverändert" ]] ||
    fail "$name: box: $text"
  # shellcheck disable=SC2086
  compare "$image" "$WORK/$name-changed.img" "$WORK/$name-encoded.img" $channels "${resent[@]}" ||
    fail "$name: the changed send wrote more than its three channels"
  SECONDS_AT=$SECONDS
  text=$(restore "$WORK/$name-changed.img" "$WORK/$name-restored.img" "$mode")
  echo "$name restore: $text ($((SECONDS - SECONDS_AT)) s)"
  [[ $text == "Fertig: "*" aus KANALKIT.MEM wiederhergestellt, 1 gelöscht" ]] ||
    fail "$name: restore box: $text"
  channel_memory_alike "$image" "$WORK/$name-restored.img" ||
    fail "$name: the restore did not give back the channel memory as it was read"
}

# restore IMAGE SAVE-AS MODE: kanalkit --restore KANALKIT.MEM (the readout's record file) sent
# to the simulator holding IMAGE. Prints the box's text.
restore() {
  local image=$1 save=$2 mode=$3 text
  start_sim --image "$image" --save "$save"
  # shellcheck disable=SC2086
  start_kanalkit $mode --restore KANALKIT.MEM
  keys alt+d z
  text=$(finished 900)
  wait_exit 30
  stop_sim
  echo "$text"
}

