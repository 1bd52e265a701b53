#!/usr/bin/env bash
# The installer in a scratch Wine prefix: a silent install (/S) puts the programs in the user's
# program folder and the Start menu entries KANALKIT, KANALKIT schnell and KANALKIT Demo there,
# each starting in the working folder Documents\KANALKIT (the demo in its Demo folder); started
# from its entry, the program works in that folder; the silent uninstall removes the programs
# and the entries and leaves every table.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"

export WINEPREFIX=$WORK/prefix
"$here/make_prefix.sh" "$WINEPREFIX" "$WINE_COM1"
user=$WINEPREFIX/drive_c/users/$(id -un)
programs=$user/AppData/Local/Programs/KANALKIT
menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KANALKIT"
folder=$user/Documents/KANALKIT

wine "$SETUP_EXE" /S || fail "the silent install ended with $?"
wineserver -w
[[ -d $folder && -d $folder/Demo ]] || fail "the working folder was not made"
diff <(cd "$WIN_DIR" && find . -type f | LC_ALL=C sort) \
  <(cd "$programs" && find . -type f ! -name uninstall.exe | LC_ALL=C sort) ||
  fail "the installed files are not the package's"
[[ -f $programs/uninstall.exe ]] || fail "no uninstaller"

# Each entry: the program, its argument and its start-in folder, as the link holds them.
lnk_fields() {  # lnk_fields FILE: prints the working folder and the arguments, one a line
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x01: pos += 2 + struct.unpack_from("<H", data, pos)[0]   # target ID list
if flags & 0x02: pos += struct.unpack_from("<I", data, pos)[0]       # link info
strings = {}
for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"), (0x20, "args"),
                  (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        width = 2 if flags & 0x80 else 1
        raw = data[pos + 2:pos + 2 + count * width]
        strings[name] = raw.decode("utf-16-le" if width == 2 else "cp1252").rstrip("\0")
        pos += 2 + count * width
print(strings.get("workdir", ""))
print(strings.get("args", ""))
PY
}
check_entry() {  # check_entry NAME ARGUMENTS FOLDER_SUFFIX
  local link="$menu/$1.lnk" fields
  [[ -f $link ]] || fail "no Start menu entry \"$1\""
  fields=$(lnk_fields "$link")
  [[ $(sed -n 1p <<<"$fields") == *'\Documents\KANALKIT'"$3" ]] ||
    fail "\"$1\" starts in $(sed -n 1p <<<"$fields")"
  [[ $(sed -n 2p <<<"$fields") == "$2" ]] || fail "\"$1\" has the arguments $(sed -n 2p <<<"$fields")"
}
check_entry KANALKIT "" ""
check_entry "KANALKIT schnell" "--fast" ""
check_entry "KANALKIT Demo" "--demo" '\Demo'

# Started from its entry, the program reads the radio into the working folder.
printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\n' \
  >"$WORK/channels.csv"
"$MAKE_IMAGE" "$WORK/channels.csv" "$WORK/radio.img"
readout_of "$WORK/channels.csv" >"$WORK/expected.csv"
start_display
# As Explorer does: the shell opens the link. start returns at once, so the wrapper waits until
# every process of the prefix has ended (the program's exit status is not seen this way; the
# files tell whether it worked).
KANALKIT=$WORK/start-entry
printf '#!/bin/sh\nwine start /unix "$1" || exit\nsleep 1\nexec wineserver -w\n' >"$KANALKIT"
chmod +x "$KANALKIT"
start_sim_com1 --image "$WORK/radio.img"
printf 'KANALKIT.INI\r\nCOM:1\r\nCAT:38400\r\n' >"$folder/KANALKIT.INI"
start_kanalkit "$menu/KANALKIT schnell.lnk"
keys alt+d v
finish_transfer 60
stop_sim
cmp "$folder/KANALKIT.CSV" "$WORK/expected.csv" || fail "the entry did not read into $folder"
# The demo entry: the demo radio's memory in the Demo folder, never beside the tables.
cp "$WORK/radio.img" "$folder/Demo/radio.img"
printf 'KANALKIT.INI\r\nCOM:1\r\nCAT:38400\r\n' >"$folder/Demo/KANALKIT.INI"
start_kanalkit "$menu/KANALKIT Demo.lnk"
xdotool search --name "DEMO" >/dev/null || fail "the demo entry's window does not say DEMO"
keys alt+d v
finish_transfer 60
cmp "$folder/Demo/KANALKIT.CSV" "$WORK/expected.csv" || fail "the demo entry did not read its radio"
cp "$folder/KANALKIT.CSV" "$folder/FT_MEIN.CSV"

wine "$programs/uninstall.exe" /S || fail "the silent uninstall ended with $?"
wineserver -w
[[ ! -e $programs ]] || fail "the uninstaller left $(cd "$programs" && find . | head -5)"
[[ ! -e $menu ]] || fail "the uninstaller left the Start menu entries"
for f in KANALKIT.CSV KANALKIT.INI FT_MEIN.CSV Demo/radio.img Demo/KANALKIT.CSV; do
  [[ -f $folder/$f ]] || fail "the uninstaller removed $f"
done
echo "installer: files, entries and working folder; the entries start there; uninstall keeps the tables"
