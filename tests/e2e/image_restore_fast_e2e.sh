#!/usr/bin/env bash
# kanalkit --restore with a CHIRP-edited image of the real US memory in the fast mode: the
# channel memory as CHIRP's image says, every other byte as it was. A file one byte short, or
# of another model, is refused with its reason and nothing is sent.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/image_lib.sh"

start_display
settings 1 38400

SECONDS_AT=$SECONDS
text=$(restore_edited "$REAL/ft857-us-allrecs.eeprom" --fast)
echo "$text ($((SECONDS - SECONDS_AT)) s)"
[[ $text == *"Fertig: 3 Kanäle geschrieben, 186 unverändert, 1 gelöscht (aus EDITED.img)" ]] ||
  fail "box: $text"

head -c 7480 "$WORK/EDITED.img" >"$WORK/SHORT.img"
{
  head -c 7341 "$WORK/EDITED.img"
  printf '\x00\xffchirp\xeeimg\x00\x01'
  printf '{"rclass": "FT817Radio", "vendor": "Yaesu", "model": "FT-817", "variant": ""}' | base64 -w0
} >"$WORK/FT817.img"
for file in SHORT.img FT817.img; do
  start_sim --image "$REAL/ft857-us-allrecs.eeprom" --save "$WORK/after-refused.eeprom" \
    --log "$WORK/refused.log"
  start_kanalkit --fast --restore "$file"
  keys alt+d z
  text=$(message_text 30)
  answer_message
  wait_exit 30 1
  stop_sim
  grep -q "^Die Datei $file ist weder eine Speicherdatei von kanalkit noch ein CHIRP-Abbild" <<<"$text" ||
    fail "$file: box: $text"
  ! grep -q "^frame " "$WORK/refused.log" || fail "$file: frames were sent: $(grep -m3 "^frame " "$WORK/refused.log")"
  cmp -s "$REAL/ft857-us-allrecs.eeprom" "$WORK/after-refused.eeprom" || fail "$file: memory changed"
  echo "$file refused: $(grep -o 'FT-857: .*' <<<"$text" | head -c 90)"
done
