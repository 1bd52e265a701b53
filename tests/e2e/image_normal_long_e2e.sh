#!/usr/bin/env bash
# kanalkit --image in the normal mode on the European memory (about seven minutes at the
# radio's pace: every byte from two answers): KANALKIT.img is CHIRP's own image and opens in
# CHIRP; then a CHIRP-edited image of the European memory with all its records sent with
# kanalkit --restore in the normal mode.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/image_lib.sh"

start_display
settings 1 38400

SECONDS_AT=$SECONDS
text=$(backup "$REAL/ft857-eu.eeprom")
[[ $text == "Fertig: 1 Kanal gelesen, gespeichert in KANALKIT.CSV" ]] || fail "box: $text"
judge_backup "$REAL/Yaesu_FT-857_897.img"
echo "normal backup: $((SECONDS - SECONDS_AT)) s"

SECONDS_AT=$SECONDS
text=$(restore_edited "$REAL/ft857-eu-allrecs.eeprom")
echo "$text ($((SECONDS - SECONDS_AT)) s)"
[[ $text == *"Fertig: 3 Kanäle geschrieben, 18 unverändert, 1 gelöscht (aus EDITED.img)" ]] ||
  fail "box: $text"
