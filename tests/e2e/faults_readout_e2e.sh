#!/usr/bin/env bash
# Readouts that the radio or the cable breaks off in the middle of a channel record: the radio
# falls silent, or the device disappears (a USB cable pulled). Each time message 798 shows in a
# box that counts the rows kept; after OK kanalkit ends with exit code 1, and the table holds
# exactly the rows confirmed before.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

# Channels 1 and 9 in use. Frames 1 to 28 read the map, 29 to 57 channel 1's record; the rows
# of channels 1 to 8 are confirmed at the end of their group; frames 58 to 86 read channel 9's
# record, and its row and the rows of channels 10 to 16 would follow.
header='m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n'
row1='M; ;001;FM ;14550000;        ;   ;ANRUF 2M;*'
empty() { printf 'M; ;%03d;   ;        ;        ;   ;        ; \r\n' "$1"; }
{
  printf '%s\r\n%s\r\n' "$header" "$row1"
  for n in 2 3 4 5 6 7 8; do empty "$n"; done
} >"$WORK/expected.csv"
{
  cat "$WORK/expected.csv"
  printf 'M; ;009;USB;01420000;        ;   ;DX      ; \r\n'
} >"$WORK/channels.csv"
"$MAKE_IMAGE" "$WORK/channels.csv" "$WORK/radio.img"

start_display
settings 1 38400
for fault in "--silent-from 70" "--hangup-at 75"; do
  rm -f "$WORK/KANALKIT.CSV" "$WORK/KANALKIT.BAK"
  # shellcheck disable=SC2086
  start_sim --image "$WORK/radio.img" $fault
  device=$(readlink -f "$WORK/com1")
  start_kanalkit
  keys alt+d v
  no_answer_box "$fault"
  # The box names the device the com1 link led to.
  grep -qx "798 Kein Empfang an COM1 = $device" <<<"$BOX" || fail "$fault: box: $BOX"
  grep -q "In KANALKIT.CSV stehen die ersten 8 Kanäle." <<<"$BOX" || fail "$fault: box: $BOX"
  stop_sim
  cmp "$WORK/KANALKIT.CSV" "$WORK/expected.csv" ||
    fail "$fault: the table is not the rows completed before: $(od -c "$WORK/KANALKIT.CSV" | tail -5)"
  echo "readout with $fault: 798 box, exit code 1, header and channels 1 to 8 kept"
done
