#!/usr/bin/env bash
# kanalkit.exe's tables under Wine: a KANALKIT.CSV and KANALKIT.BAK marked read-only (the
# attribute Explorer calls "Schreibgeschützt") are moved with their mark, the box names where
# the older one went; a readout killed in the middle (kill -9) leaves the record of a readout
# under way, and the next one keeps what it left apart, KANALKIT.BAK staying the owner's table.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"

printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\nM; ;002;USB; 1420000;        ;   ;DX      ; \r\nM; ;003;FM ;43865000;      -R;   ;DB0XY   ;*\r\n' \
  >"$WORK/channels.csv"
"$MAKE_IMAGE" "$WORK/channels.csv" "$WORK/radio.img"
readout_of "$WORK/channels.csv" >"$WORK/expected.csv"
start_display
use_windows
printf 'm;s;MNr\r\nthe owner'"'"'s table\r\n' >"$WORK/owner.csv"
printf 'm;s;MNr\r\nthe owner'"'"'s backup\r\n' >"$WORK/backup.csv"
read_only() { [[ $(wine cmd /c attrib "$1" 2>/dev/null) =~ ^[A-Z\ ]*R ]]; }

# Read-only table and backup.
cp "$WORK/owner.csv" "$WORK/KANALKIT.CSV"
cp "$WORK/backup.csv" "$WORK/KANALKIT.BAK"
(cd "$WORK" && wine cmd /c "attrib +r KANALKIT.CSV & attrib +r KANALKIT.BAK" >/dev/null 2>&1)
(cd "$WORK" && read_only KANALKIT.CSV && read_only KANALKIT.BAK) || fail "attrib +r did not mark the tables"
settings 1 38400
# A whole fast readout of the radio; box holds what its closing box said.
whole_readout() {
  start_sim_com1 --image "$WORK/radio.img"
  start_kanalkit --fast
  keys alt+d v
  box=$(box_text 90)
  box_answer
  wait_exit 30
  stop_sim
}
whole_readout
older=$(cd "$WORK" && ls KANALKIT-*.CSV)
grep -q "Die vorige Tabelle ist in KANALKIT.BAK." <<<"$box" || fail "read-only: box: $box"
grep -q "Die Tabelle davor ist jetzt in $older." <<<"$box" || fail "read-only: box: $box"
cmp "$WORK/KANALKIT.CSV" "$WORK/expected.csv" || fail "read-only: the new table is not the radio's"
cmp -s "$WORK/KANALKIT.BAK" "$WORK/owner.csv" || fail "read-only: KANALKIT.BAK is not the owner's table"
cmp -s "$WORK/$older" "$WORK/backup.csv" || fail "read-only: $older is not the owner's backup"
(cd "$WORK" && read_only KANALKIT.BAK && read_only "$older" && ! read_only KANALKIT.CSV) ||
  fail "read-only: the marks did not move with the tables"
echo "read-only tables: moved with their mark, the box names $older"

# A readout killed in the middle, then one that runs to its end.
(cd "$WORK" && wine cmd /c "attrib -r KANALKIT.BAK & attrib -r $older" >/dev/null 2>&1)
rm -f "$WORK"/KANALKIT-*.CSV
# Rows of a KANALKIT.CSV that is not the one there before.
old=$(stat -c %i "$WORK/KANALKIT.CSV")
new_rows_at_least() {
  [[ $(stat -c %i "$WORK/KANALKIT.CSV") != "$old" ]] &&
    (($(wc -l <"$WORK/KANALKIT.CSV") >= $1))
}
start_sim_com1 --image "$WORK/radio.img"
start_kanalkit
keys alt+d v
wait_for 90 new_rows_at_least 3 || fail "kill: the readout did not start"
kill -KILL "$KANALKIT_PID"
wait "$KANALKIT_PID" 2>/dev/null || true
timeout 30 wineserver -w 2>/dev/null || true
stop_sim
grep -q "^Lesen:laeuft" "$WORK/KANALKIT.UNF" || fail "kill: record: $(cat "$WORK/KANALKIT.UNF")"
cp "$WORK/KANALKIT.CSV" "$WORK/fragment.csv"
whole_readout
fragment=$(cd "$WORK" && ls KANALKIT-*-ABGEBROCHEN.CSV)
grep -q "Was ein abgebrochenes Lesen hinterlie., ist jetzt in $fragment." <<<"$box" ||
  fail "kill: box: $box"
cmp -s "$WORK/$fragment" "$WORK/fragment.csv" || fail "kill: $fragment is not what the killed readout left"
cmp "$WORK/KANALKIT.CSV" "$WORK/expected.csv" || fail "kill: the new table is not the radio's"
cmp -s "$WORK/KANALKIT.BAK" "$WORK/expected.csv" ||
  fail "kill: KANALKIT.BAK is not the last complete table"
[[ ! -e $WORK/KANALKIT.UNF ]] || fail "kill: the complete readout left its record"
echo "kanalkit.exe killed in a readout: its rows kept as $fragment, KANALKIT.BAK the last complete table"
