#!/usr/bin/env bash
# kanalkit --image in the fast mode on both real memories: KANALKIT.img is CHIRP's own image
# byte for byte before the trailer and opens in CHIRP by itself; KANALKIT.CSV and KANALKIT.MEM
# are those a readout of the radio writes, and a readout after it keeps the image with the
# table it was made with.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
source "$here/image_lib.sh"

start_display
settings 1 38400

SECONDS_AT=$SECONDS
text=$(backup "$REAL/ft857-eu.eeprom" --fast)
[[ $text == "Fertig: 1 Kanal gelesen, gespeichert in KANALKIT.CSV" ]] || fail "box: $text"
judge_backup "$REAL/Yaesu_FT-857_897.img"
echo "European backup: $((SECONDS - SECONDS_AT)) s"
mkdir "$WORK/by-image" && cp "$WORK"/KANALKIT.{CSV,MEM,img} "$WORK/by-image/"
start_sim --image "$REAL/ft857-eu.eeprom"
start_kanalkit --fast
keys alt+d v
finished 300 >/dev/null
wait_exit 30
stop_sim
cmp "$WORK/KANALKIT.CSV" "$WORK/by-image/KANALKIT.CSV" || fail "the table is not the readout's"
cmp "$WORK/KANALKIT.MEM" "$WORK/by-image/KANALKIT.MEM" || fail "the record file is not the readout's"
cmp "$WORK/KANALKIT.BAK.img" "$WORK/by-image/KANALKIT.img" || fail "the image did not go with its table"
[[ ! -e $WORK/KANALKIT.img ]] || fail "an image beside a table it was not made with"
echo "European memory: the image is CHIRP's, the table and the record file the readout's"

SECONDS_AT=$SECONDS
text=$(backup "$REAL/ft857-us.eeprom" --fast)
[[ $text == "Fertig: 1 Kanal gelesen, gespeichert in KANALKIT.CSV" ]] || fail "box: $text"
judge_backup "$REAL/Yaesu_FT-857_897_US.img"
echo "US backup: $((SECONDS - SECONDS_AT)) s"
