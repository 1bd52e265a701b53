#!/usr/bin/env bash
# A readout against a radio that never answers: the program ends by itself with exit code 0,
# the table holds only its header, and the table that was there before is kept as KANALKIT.BAK.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

start_display
start_sim --silent-from 1
settings 1 4800
printf 'm;s;MNr\r\nmy edited table\r\n' >"$WORK/KANALKIT.CSV"
start_kanalkit
keys alt+d v
wait_exit 60
[[ "$(cat "$WORK/KANALKIT.CSV")" == $'m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r' ]] ||
  fail "table: $(od -c "$WORK/KANALKIT.CSV" | head -3)"
cmp -s "$WORK/KANALKIT.BAK" <(printf 'm;s;MNr\r\nmy edited table\r\n') || fail "backup: $(cat "$WORK/KANALKIT.BAK")"
echo "silent radio: header only, previous table kept"
