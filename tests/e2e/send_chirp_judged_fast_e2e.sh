#!/usr/bin/env bash
# A send judged by Debian's CHIRP, in the fast mode. CHIRP's export of the real European memory,
# through from-chirp, gives channel 11 (145.725 MHz, -1.6 MHz) as the split 14572500;14412500.
# That row goes into channel 11 itself and into a slot never used, a new channel into another,
# with a few other edits, onto the real memory the readout came from; and then into slots of the
# European memory that hold real records behind clear map bits. Each time CHIRP reads the
# simulator's memory afterwards as to-chirp --mem said it would be; the new records are zeroed
# before the row's fields, marked filled, their tone flags clear; the splits transmit on
# 144.125 MHz; no other channel changed; check and diff name those channels, with the counts of
# the send's box.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/real_memory_lib.sh"
JUDGE=(/usr/bin/python3 "$DATA/../chirp/chirp_judge.py")

# edited READOUT OUT EDIT...: the readout's table with each EDIT made. "N:clear" empties channel
# N's row; "N:row=ROW" puts ROW there (its channel number made N); "N:name=TEXT" and
# "N:duplex=TEXT" change one field; "first:N:clear" adds an empty row for N after the header, so
# that the send folds it into channel N's own row.
edited() {
  python3 - "$@" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
rows = {int(l.split(b";")[2]): i for i, l in enumerate(lines) if l.count(b";") == 8 and i > 0}
first = []
def empty(n):
    return b"%s; ;%03d;   ;        ;        ;   ;        ; " % (b"M" if n <= 200 else b"P", n)
for edit in sys.argv[3:]:
    where, _, what = edit.partition(":")
    if where == "first":
        first.append(empty(int(what.split(":")[0])))
        continue
    n = int(where)
    f = lines[rows[n]].split(b";")
    key, _, value = what.partition("=")
    value = value.encode()
    if key == "clear":
        f = empty(n).split(b";")
    elif key == "row":
        f = value.split(b";")
        f[2] = b"%03d" % n
    elif key == "name":
        f[7] = value.ljust(8)
    elif key == "duplex":
        f[5] = value.rjust(8)
    lines[rows[n]] = b";".join(f)
lines[1:1] = first
open(sys.argv[2], "wb").write(b"\r\n".join(lines))
PY
}

# judged_send IMAGE NAME JUDGED EDIT...: a readout of IMAGE, the edited table checked, diffed
# and made a CHIRP list by the table tool with the readout's record file, then sent; JUDGED
# ("N:HOW ...", see chirp_judge.py sent) names the channels the send must change and how.
judged_send() {
  local image=$1 name=$2 judged=$3 text counts named
  shift 3
  rm -f "$WORK"/KANALKIT.CSV "$WORK"/KANALKIT.BAK "$WORK"/KANALKIT.MEM "$WORK"/KANALKIT.BAK.MEM
  SECONDS_AT=$SECONDS
  text=$(transfer "$image" "$WORK/$name-read.eeprom" --fast)
  echo "$name readout: $text ($((SECONDS - SECONDS_AT)) s)"
  edited "$WORK/KANALKIT.CSV" "$WORK/FT_SEND.CSV" "$@"

  (cd "$WORK" && "$TABLE_TOOL" check FT_SEND.CSV --radio KANALKIT.CSV --mem KANALKIT.MEM) \
    >"$WORK/$name-check.txt" || fail "$name: check: $(tail -n 3 "$WORK/$name-check.txt")"
  (cd "$WORK" && "$TABLE_TOOL" diff KANALKIT.CSV FT_SEND.CSV --mem KANALKIT.MEM) \
    >"$WORK/$name-diff.txt" && fail "$name: diff says the send changes nothing"
  (cd "$WORK" && "$TABLE_TOOL" to-chirp FT_SEND.CSV -o PREDICTED.csv --mem KANALKIT.MEM) \
    >"$WORK/$name-to-chirp.txt" || fail "$name: to-chirp: $(cat "$WORK/$name-to-chirp.txt")"
  counts=$(grep -o 'ein Senden: [^;]*' "$WORK/$name-check.txt" | sed 's/^ein Senden: //')
  [[ -n $counts ]] || fail "$name: check gives no counts: $(tail -n 1 "$WORK/$name-check.txt")"
  grep -q "^FT_SEND.CSV gegen KANALKIT.CSV: ein Senden ändert .* ($counts)" "$WORK/$name-diff.txt" ||
    fail "$name: diff and check differ: $(tail -n 1 "$WORK/$name-diff.txt"); check: $counts"
  named=$(grep -o '^Kanal [0-9]*' "$WORK/$name-diff.txt" | cut -d' ' -f2 | sort -n | xargs)
  [[ $named == "$(tr ' ' '\n' <<<"$judged" | cut -d: -f1 | sort -n | xargs)" ]] ||
    fail "$name: diff names channels $named, the send is to change $judged"
  named=$(grep -o '^FT_SEND.CSV:[0-9]*: Kanal [0-9]* \(schreiben: \|löschen\)' \
    "$WORK/$name-check.txt" | cut -d' ' -f3 | sort -n | xargs)
  [[ $named == "$(tr ' ' '\n' <<<"$judged" | cut -d: -f1 | sort -n | xargs)" ]] ||
    fail "$name: check names channels $named, the send is to change $judged"

  SECONDS_AT=$SECONDS
  text=$(transfer "$image" "$WORK/$name-after.eeprom" --fast "$WORK/FT_SEND.CSV")
  echo "$name send: $text ($((SECONDS - SECONDS_AT)) s)"
  [[ $text == "Fertig: $counts" ]] || fail "$name: the box says $text, check and diff: $counts"
  "${JUDGE[@]}" csv "$WORK/$name-after.eeprom" "$WORK/PREDICTED.csv" ||
    fail "$name: CHIRP does not read the radio as to-chirp --mem said"
  # shellcheck disable=SC2086
  "${JUDGE[@]}" sent "$image" "$WORK/$name-after.eeprom" $judged >"$WORK/$name-sent.txt" ||
    fail "$name: CHIRP's reading: $(cat "$WORK/$name-sent.txt")"
  cat "$WORK/$name-sent.txt"
}

# judged CHANNEL WANTED...: CHIRP's reading of the channel (the last judged_send's) has each.
judged() {
  local line want
  line=$(grep "^$1: " "$WORK/$name-sent.txt") || fail "$name: channel $1 not read"
  shift
  for want in "$@"; do [[ $line == *"$want"* ]] || fail "$name: not $want: $line"; done
}

start_display
settings 1 38400

"${JUDGE[@]}" export "$REAL/ft857-eu-allrecs.eeprom" "$WORK/chirp.csv" || fail "CHIRP's export"
"$TABLE_TOOL" from-chirp "$WORK/chirp.csv" -o "$WORK/FT_CHIRP.CSV" >"$WORK/from-chirp.txt" ||
  fail "from-chirp: $(cat "$WORK/from-chirp.txt")"
split=$(grep '^M; ;011;' "$WORK/FT_CHIRP.CSV" | tr -d '\r')
[[ $split == "M; ;011;FM ;14572500;14412500;FM ;R5      ;*" ]] || fail "from-chirp: $split"
echo "CHIRP's channel 11 through from-chirp: $split"

# Channel 11 holds the -1.6 MHz shift: the split is an edit in place. 22 and 23 are slots never
# used. Channel 10 (Tone 94.8 Hz) is cleared and then given its own row: written whole anew.
name=eu-allrecs
judged_send "$REAL/ft857-eu-allrecs.eeprom" $name \
  "2:changed 4:changed 10:changed 11:split=144125000 21:changed 22:new 23:new,split=144125000" \
  "11:row=$split" "23:row=$split" "22:row=M; ;022;FM ;14552500;        ;   ;NEU     ;*" \
  first:10:clear "2:name=CB-2" "4:duplex=+R" 21:clear
judged 11 "freq=145725000" "duplex='split'" "offset=144125000" "name='R5'"
judged 23 "freq=145725000" "duplex='split'" "offset=144125000" "name='R5'"
judged 22 "freq=145525000" "duplex=''" "mode='FM'" "name='NEU'"
judged 10 "freq=430100000" "duplex='+'" "tmode=''"
judged 4 "freq=145700000" "duplex='+'" "offset=600000"
judged 21 "empty"
# diff says what the fold resets.
grep -A1 "^Kanal 10: wird ganz neu geschrieben" "$WORK/$name-diff.txt" | grep -q "Ton Tone 94.8 Hz → aus" ||
  fail "$name: diff on channel 10: $(grep -A1 '^Kanal 10:' "$WORK/$name-diff.txt")"

# The European memory as it is: only channel 1 in use, the other records behind clear bits.
name=eu
judged_send "$REAL/ft857-eu.eeprom" $name "2:new 11:new,split=144125000" \
  "2:row=$(grep '^M; ;002;' "$WORK/FT_CHIRP.CSV" | tr -d '\r')" "11:row=$split"
judged 2 "freq=26975000" "mode='AM'" "name='CB-002'"
judged 11 "freq=145725000" "duplex='split'" "offset=144125000"
