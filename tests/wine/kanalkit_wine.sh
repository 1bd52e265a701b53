#!/usr/bin/env bash
# kanalkit.exe under Wine, its COM1 the simulator's pty: a readout in the normal and in the fast
# mode and an upload give the same table, the same radio memory and the same closing box as the
# Linux build on the same image; the file dialog is the system's, in German, with the FT_*.CSV
# first, then all tables and all files; a silent radio gives the 798 box naming COM1 alone.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"

printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\nM; ;002;USB; 1420000; 1423000;USB;DX SPLIT; \r\nM;*;003;FM ;43865000;      -R;   ;DB0XY   ;*\r\n' \
  >"$WORK/channels.csv"
"$MAKE_IMAGE" "$WORK/channels.csv" "$WORK/radio.img"
start_display

# read_with linux|windows SPEED [OPTION]: a readout of radio.img; the table goes to OUT.
read_with() {
  local side=$1 speed=$2 out=$3
  shift 3
  fresh_folder
  start_sim_com1 --image "$WORK/radio.img"
  settings 1 "$speed"
  "use_$side"
  start_kanalkit "$@"
  keys alt+d v
  wine_finished 90 >"$out.box"
  wait_exit 30
  stop_sim
  mv "$WORK/KANALKIT.CSV" "$out"
}

for mode in normal fast; do
  option=()
  [[ $mode == fast ]] && option=(--fast)
  read_with linux 38400 "$WORK/linux-$mode.csv" "${option[@]}"
  read_with windows 38400 "$WORK/windows-$mode.csv" "${option[@]}"
  cmp "$WORK/linux-$mode.csv.box" "$WORK/windows-$mode.csv.box" ||
    fail "readout ($mode mode): the boxes differ: $(cat "$WORK"/*-$mode.csv.box)"
  cmp "$WORK/linux-$mode.csv" "$WORK/windows-$mode.csv" || {
    diff <(od -c "$WORK/linux-$mode.csv") <(od -c "$WORK/windows-$mode.csv") | head
    fail "readout ($mode mode): kanalkit.exe's table differs from the Linux build's"
  }
done
readout_of "$WORK/channels.csv" | cmp - "$WORK/linux-normal.csv" || fail "the Linux readout is wrong"

# The file dialog is the system's own (Wine's here), in the system's language (German, see
# wine_lib.sh). Its title, filters and start folder are the
# program's: it opens in the working folder and lists the FT_*.CSV there and nothing else; the
# next file type lists every table (Mein.csv too), the one after that every file. It is read off
# a screenshot, enlarged for the OCR.
dialog_text() {
  sleep 1
  import -window root -resize 300% "$WORK/dialog.png"
  tesseract "$WORK/dialog.png" - -l deu 2>/dev/null >"$WORK/dialog.txt"
}
system_dialog_texts() {
  dialog_text
  for text in Abbrechen ffnen Dateiname FT_DREI.CSV FT_VIER.CSV; do
    grep -q "$text" "$WORK/dialog.txt" || fail "the file dialog lacks \"$text\": $(cat "$WORK/dialog.txt")"
  done
  ! grep -qE "Cancel|File name|channels|Mein|notiz" "$WORK/dialog.txt" ||
    fail "the file dialog is English or shows other files: $(cat "$WORK/dialog.txt")"
  keys Tab Down  # the file type: all tables
  dialog_text
  grep -q "Mein.cs" "$WORK/dialog.txt" && ! grep -q "notiz" "$WORK/dialog.txt" ||
    fail "\"Alle Tabellen\" does not list Mein.csv alone: $(cat "$WORK/dialog.txt")"
  keys Down  # all files
  dialog_text
  grep -q "notiz.txt" "$WORK/dialog.txt" ||
    fail "\"Alle Dateien\" does not list notiz.txt: $(cat "$WORK/dialog.txt")"
}

# A run of its own for it: after the screenshot Wine's message boxes no longer take the
# keyboard in the same run. Cancelling the dialog sends nothing and ends the program.
fresh_folder
settings 1 9600
printf 'x\r\n' >"$WORK/FT_DREI.CSV"
printf 'x\r\n' >"$WORK/FT_VIER.CSV"
printf 'x\r\n' >"$WORK/Mein.csv"
printf 'x\r\n' >"$WORK/notiz.txt"
use_windows
start_kanalkit
keys alt+d z
wait_for 30 xdotool search --onlyvisible --name '^Fileselect$' || fail "no file dialog"
focus "$(xdotool search --onlyvisible --name '^Fileselect$' | head -n 1)"
system_dialog_texts
keys Escape
finish_transfer 30
rm "$WORK/FT_DREI.CSV" "$WORK/FT_VIER.CSV" "$WORK/Mein.csv" "$WORK/notiz.txt"

# An upload into a radio full of other data, the table picked by typing its name.
python3 -c "import random,sys; r=random.Random(857); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(65536)))" \
  >"$WORK/before.img"
cp "$WORK/channels.csv" "$WORK/FT_DREI.CSV"
for side in linux windows; do
  fresh_folder
  start_sim_com1 --image "$WORK/before.img" --save "$WORK/after-$side.img"
  settings 1 9600
  "use_$side"
  start_kanalkit
  keys alt+d z
  wait_for 30 xdotool search --onlyvisible --name '^Fileselect$' || fail "no file dialog"
  focus "$(xdotool search --onlyvisible --name '^Fileselect$' | head -n 1)"
  type_text FT_DREI.CSV
  keys Return
  # Wine's clipboard often misses the text of the box after the file dialog, so there the box
  # is only answered; the radio's memory tells what the upload did.
  if [[ $side == linux ]]; then finished 90 >/dev/null; else box_seen 90 && box_answer; fi
  wait_exit 30
  stop_sim
done
cmp "$WORK/after-linux.img" "$WORK/after-windows.img" ||
  fail "upload: the radio's memory after kanalkit.exe differs from the Linux build's"
cmp -s "$WORK/before.img" "$WORK/after-windows.img" && fail "upload: nothing was written"

# A radio that never answers: the time-out box names the port, and the exit status says so.
fresh_folder
start_sim_com1 --silent-from 1
settings 1 38400
use_windows
start_kanalkit
keys alt+d v
box=$(box_text 30)
# On Windows the port is the device: the box names it alone.
grep -qx "798 Kein Empfang an COM1" <<<"$box" || fail "time-out box: $box"
box_answer
wait_exit 30 1
stop_sim
echo "kanalkit.exe: both readouts and the upload as the Linux build's; the system's file dialog, German, with its three file types; the 798 box"
