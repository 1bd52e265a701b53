#!/usr/bin/env bash
# Readouts killed with kill -9 in the middle, twice, then one that runs to its end: the owner's
# table and backup are still in the folder byte for byte, KANALKIT.BAK is the owner's table and
# never what a killed readout left, which is kept under a name of its own.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
start_display
settings 1 38400
printf 'm;s;MNr\r\nthe owner'"'"'s table\r\n' >"$WORK/owner.csv"
printf 'm;s;MNr\r\nthe owner'"'"'s backup\r\n' >"$WORK/backup.csv"
cp "$WORK/owner.csv" "$WORK/KANALKIT.CSV"
cp "$WORK/backup.csv" "$WORK/KANALKIT.BAK"
mkdir "$WORK/kept"
cp "$WORK/owner.csv" "$WORK/backup.csv" "$WORK/kept/"

# Rows of a KANALKIT.CSV that is not the one there before.
new_rows_at_least() {
  [[ $(stat -c %i "$WORK/KANALKIT.CSV") != "$old" ]] &&
    (($(wc -l <"$WORK/KANALKIT.CSV") >= $1))
}
for round in 1 2; do
  old=$(stat -c %i "$WORK/KANALKIT.CSV")
  start_sim --image "$WORK/radio.img"
  start_kanalkit
  keys alt+d v
  # Header and the first rows are in: the readout is in the middle of the table.
  wait_for 60 new_rows_at_least 3 || fail "round $round: the readout did not start"
  kill -KILL "$KANALKIT_PID"
  code=0
  wait "$KANALKIT_PID" || code=$?
  [[ $code -eq 137 ]] || fail "round $round: exit code $code, expected 137"
  stop_sim
  grep -q "^Lesen:laeuft" "$WORK/KANALKIT.UNF" || fail "round $round: record $(cat "$WORK/KANALKIT.UNF")"
  cmp -s "$WORK/KANALKIT.BAK" "$WORK/owner.csv" || fail "round $round: KANALKIT.BAK is not the owner's"
done

start_sim --image "$WORK/radio.img"
start_kanalkit --fast
keys alt+d v
text=$(finished 60)
wait_exit 30 0
cmp "$WORK/KANALKIT.CSV" "$DATA/e2e_channels.csv" || fail "the last readout's table is not the radio's"
cmp -s "$WORK/KANALKIT.BAK" "$WORK/owner.csv" || fail "KANALKIT.BAK is not the owner's table"
[[ ! -e "$WORK/KANALKIT.UNF" ]] || fail "the complete readout left its record"
for kept in "$WORK"/kept/*; do
  found=false
  for file in "$WORK"/*; do
    [[ -f $file ]] && cmp -s "$file" "$kept" && found=true
  done
  $found || fail "lost: $(basename "$kept")"
done
fragments=("$WORK"/KANALKIT-*-ABGEBROCHEN*.CSV)
# Two alike are kept once.
[[ -e ${fragments[0]} ]] || fail "the killed readouts' tables: ${fragments[*]}"
for fragment in "${fragments[@]}"; do
  cmp -n "$(stat -c %s "$fragment")" "$fragment" "$DATA/e2e_channels.csv" ||
    fail "$(basename "$fragment") is not what the readout read"
done
echo "two readouts killed, one whole: the owner's tables kept, KANALKIT.BAK the owner's," \
  "the killed readouts' rows in ${fragments[*]##*/}"
