#!/usr/bin/env bash
# A readout against a radio that never answers: message 798 shows in a box with the stop icon
# and says what is left; after OK the program ends with exit code 1, the table holds only its
# header, and the table that was there before is kept as KANALKIT.BAK.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

start_display
start_sim --silent-from 1
settings 1 4800
printf 'm;s;MNr\r\nmy edited table\r\n' >"$WORK/KANALKIT.CSV"
start_kanalkit
keys alt+d v
text=$(message_text 30)
grep -q "798 Kein Empfang an COM1" <<<"$text" || fail "box: $text"
grep -q "In KANALKIT.CSV steht noch kein Kanal." <<<"$text" || fail "box: $text"
grep -q "Die vorige Tabelle ist in KANALKIT.BAK." <<<"$text" || fail "box: $text"
answer_message
wait_exit 30 1
[[ "$(cat "$WORK/KANALKIT.CSV")" == $'m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r' ]] ||
  fail "table: $(od -c "$WORK/KANALKIT.CSV" | head -3)"
cmp -s "$WORK/KANALKIT.BAK" <(printf 'm;s;MNr\r\nmy edited table\r\n') || fail "backup: $(cat "$WORK/KANALKIT.BAK")"
echo "silent radio: 798 box seen and answered, exit code 1, header only, previous table kept"
