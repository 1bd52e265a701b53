#!/usr/bin/env bash
# The installer in a scratch Wine prefix. A silent install (/S) puts the programs in the user's
# program folder, the Start menu entries KANALKIT, KANALKIT schnell, KANALKIT Demo and
# KANALKIT-Tabellenwerkzeug (a command prompt that finds kanalkit-table) and the desktop
# shortcut (chosen by default) there, each starting in the working folder Documents\KANALKIT
# (the demo in its Demo folder), the licence texts beside the programs, and the Apps entry with
# size and help link (no web address: the project has none); the installer, the uninstaller and
# both programs carry German version information 1.0. Started from its entry, the program works
# in that folder; the silent uninstall removes the programs, the entries and the shortcut and
# leaves every table. Then the same through the installer's pages: the GPL on a German licence
# page, the desktop shortcut offered, "KANALKIT starten" on the last page starting the program
# in the working folder, and the uninstaller's page saying that Documents\KANALKIT stays.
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
lnk_fields() {  # lnk_fields FILE: prints the working folder, the arguments and the target, one a line
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x01: pos += 2 + struct.unpack_from("<H", data, pos)[0]   # target ID list
target = ""
if flags & 0x02:                                                     # link info
    size, _, _, _, base = struct.unpack_from("<5I", data, pos)
    if base:
        end = data.index(b"\0", pos + base)
        target = data[pos + base:end].decode("cp1252")
    pos += size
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
print(target)
PY
}
check_entry() {  # check_entry NAME ARGUMENTS FOLDER_SUFFIX [LINK]
  local link=${4:-$menu/$1.lnk} fields
  [[ -f $link ]] || fail "no Start menu entry \"$1\""
  fields=$(lnk_fields "$link")
  [[ $(sed -n 1p <<<"$fields") == *'\Documents\KANALKIT'"$3" ]] ||
    fail "\"$1\" starts in $(sed -n 1p <<<"$fields")"
  [[ $(sed -n 2p <<<"$fields") == "$2" ]] || fail "\"$1\" has the arguments $(sed -n 2p <<<"$fields")"
}
check_entry KANALKIT "" ""
check_entry "KANALKIT schnell" "--fast" ""
check_entry "KANALKIT Demo" "--demo" '\Demo'
check_entry "the desktop shortcut" "" "" "$user/Desktop/KANALKIT.lnk"

# The table tool's entry: a command prompt in the working folder whose PATH leads to
# kanalkit-table.exe. Its command, run with /c in place of /k, shows the tool's help there.
tool_entry=$menu/KANALKIT-Tabellenwerkzeug.lnk
mapfile -t fields < <(lnk_fields "$tool_entry")
[[ ${fields[0]} == *'\Documents\KANALKIT' ]] || fail "the table tool's entry starts in ${fields[0]}"
[[ ${fields[2],,} == *'\system32\cmd.exe' && ${fields[1]} == "/k "* ]] ||
  fail "the table tool's entry runs ${fields[2]} ${fields[1]}"
# Typed into cmd: as an argument, Wine would quote the command's own quotes for a C program.
help=$(cd "$folder" && printf '%s\r\nexit\r\n' "${fields[1]#/k }" | wine cmd 2>&1) ||
  fail "the table tool's entry failed: $help"
grep -q 'Aufruf: kanalkit-table BEFEHL' <<<"$help" || fail "the table tool's entry did not find it: $help"

# The Apps entry: size (the program folder, in KB), help link and web address.
apps=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KANALKIT' | tr -d '\r')
size=$(sed -n 's/^ *EstimatedSize *REG_DWORD *0x\([0-9a-f]*\)$/\1/p' <<<"$apps")
folder_kb=$(du -sk --apparent-size "$programs" | cut -f1)
[[ -n $size ]] && (($((16#$size)) * 10 >= folder_kb * 9 && $((16#$size)) * 10 <= folder_kb * 11)) ||
  fail "the Apps entry's size is ${size:-missing} for $folder_kb KB: $apps"
grep -qE '^ *HelpLink +REG_SZ +.*\\LIESMICH\.txt$' <<<"$apps" || fail "no help link: $apps"
! grep -q 'URLInfoAbout' <<<"$apps" || fail "a web address the project does not have: $apps"

# The licences beside the programs: the GPL, and what Qt's and the MinGW runtime's licences ask.
grep -q 'GNU GENERAL PUBLIC LICENSE' "$programs/LICENSE.txt" || fail "LICENSE.txt is not the GPL"
for text in 'GNU LESSER GENERAL PUBLIC LICENSE' 'GCC RUNTIME LIBRARY EXCEPTION' \
  'apt-get source qt6-base=' 'apt-get source gcc-mingw-w64=' 'apt-get source mingw-w64=' \
  'qtserialport-6.4.2-src.tar.xz' 'Permission is hereby granted'; do
  grep -q "$text" "$programs/THIRD-PARTY-NOTICES.txt" || fail "THIRD-PARTY-NOTICES.txt lacks \"$text\""
done

# Version information, German, 1.0, in each program, the installer and the uninstaller.
version_info() {  # version_info EXE: NAME=VALUE lines of its version resource
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
start = data.find("VS_VERSION_INFO".encode("utf-16-le")) - 6
if start < 0:
    sys.exit(0)
def node(pos):
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + 6
    while data[end:end + 2] != b"\0\0":
        end += 2
    return length, value_length, kind, data[pos + 6:end].decode("utf-16-le"), (end + 5) & ~3
def walk(pos, end):
    while pos < end:
        length, value_length, kind, name, value = node(pos)
        if length == 0:
            return
        if len(name) == 8 and all(c in "0123456789abcdefABCDEF" for c in name):
            print("Language=" + name[:4].lower())
        if kind == 1 and value_length:
            print(name + "=" + data[value:value + value_length * 2].decode("utf-16-le").rstrip("\0"))
            walk((value + value_length * 2 + 3) & ~3, pos + length)
        else:
            walk((value + value_length + 3) & ~3, pos + length)
        pos = (pos + length + 3) & ~3
length, value_length, _, _, value = node(start)
fixed = struct.unpack_from("<4I", data, value)
print("Fixed=%d.%d.%d.%d" % (fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF))
walk((value + value_length + 3) & ~3, start + length)
PY
}
for exe in "$SETUP_EXE" "$programs/uninstall.exe" "$programs/kanalkit.exe" \
  "$programs/kanalkit-table.exe"; do
  info=$(version_info "$exe")
  for line in Fixed=1.0.0.0 Language=0407 ProductName=KANALKIT ProductVersion=1.0 FileVersion=1.0; do
    grep -qx "$line" <<<"$info" || fail "$(basename "$exe"): no $line in its version information: $info"
  done
  grep -q '^FileDescription=.' <<<"$info" || fail "$(basename "$exe") has no description"
done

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
wine_finished 60 >/dev/null
wait_exit 30
stop_sim
cmp "$folder/KANALKIT.CSV" "$WORK/expected.csv" || fail "the entry did not read into $folder"
# The demo entry: the demo radio's memory in the Demo folder, never beside the tables.
cp "$WORK/radio.img" "$folder/Demo/radio.img"
printf 'KANALKIT.INI\r\nCOM:1\r\nCAT:38400\r\n' >"$folder/Demo/KANALKIT.INI"
start_kanalkit "$menu/KANALKIT Demo.lnk"
xdotool search --name "DEMO" >/dev/null || fail "the demo entry's window does not say DEMO"
keys alt+d v
wine_finished 60 >/dev/null
wait_exit 30
cmp "$folder/Demo/KANALKIT.CSV" "$WORK/expected.csv" || fail "the demo entry did not read its radio"
cp "$folder/KANALKIT.CSV" "$folder/FT_MEIN.CSV"

wine "$programs/uninstall.exe" /S || fail "the silent uninstall ended with $?"
wineserver -w
[[ ! -e $programs ]] || fail "the uninstaller left $(cd "$programs" && find . | head -5)"
[[ ! -e $menu ]] || fail "the uninstaller left the Start menu entries"
[[ ! -e $user/Desktop/KANALKIT.lnk ]] || fail "the uninstaller left the desktop shortcut"
for f in KANALKIT.CSV KANALKIT.INI FT_MEIN.CSV Demo/radio.img Demo/KANALKIT.CSV; do
  [[ -f $folder/$f ]] || fail "the uninstaller removed $f"
done

# Through the pages, as an owner installs: Return takes the default button of each page. The
# pages are read off screenshots (tesseract), enlarged for the OCR.
page_text() {  # page_text NAME WINDOW_NAME: the window's text now, also kept in $WORK/NAME.txt
  local window
  sleep 1
  window=$(xdotool search --onlyvisible --name "$2" | head -n 1)
  [[ -n $window ]] && import -window "$window" -resize 300% "$WORK/$1.png" &&
    tesseract "$WORK/$1.png" - -l deu 2>/dev/null | tee "$WORK/$1.txt"
}
# page_says NAME WINDOW_NAME PATTERN: the window's text has the pattern (any case: the OCR takes
# a capital after a check box for a small letter now and then).
page_says() { page_text "$1" "$2" | tr '\n' ' ' | grep -qi "$3"; }
next_page() {  # next_page WINDOW_NAME: Return to the installer's or uninstaller's window
  local window
  window=$(xdotool search --onlyvisible --name "$1" | head -n 1)
  [[ -n $window ]] || fail "no window \"$1\""
  focus "$window"
  keys Return
}
wine "$SETUP_EXE" >"$WORK/setup.out" 2>&1 &
setup=$!
PIDS+=("$setup")
wait_for 30 xdotool search --onlyvisible --name '^Installation von KANALKIT' || fail "no installer window"
next_page '^Installation von KANALKIT'  # welcome
wait_for 20 page_says licence '^Installation von KANALKIT' 'Lizenz.*GNU GENERAL PUBLIC LICENSE' ||
  fail "no German licence page with the GPL: $(cat "$WORK/licence.txt")"
next_page '^Installation von KANALKIT'  # licence: Weiter
next_page '^Installation von KANALKIT'  # folder
wait_for 20 page_says components '^Installation von KANALKIT' 'Verknüpfung auf dem Desktop' ||
  fail "the installer offers no desktop shortcut: $(cat "$WORK/components.txt")"
next_page '^Installation von KANALKIT'  # components: install
wait_for 60 test -f "$programs/uninstall.exe" || fail "the installer's pages installed nothing"
wait_for 60 page_says finish '^Installation von KANALKIT' 'Fertigstellen' ||
  fail "no last page: $(cat "$WORK/finish.txt")"
# The focus frame of the first box hides its text from the OCR: Tab moves it to the next one.
focus "$(xdotool search --onlyvisible --name '^Installation von KANALKIT' | head -n 1)"
keys Tab
wait_for 30 page_says finish '^Installation von KANALKIT' 'KANALKIT starten' ||
  fail "no \"KANALKIT starten\" on the last page: $(cat "$WORK/finish.txt")"
next_page '^Installation von KANALKIT'  # finish, with KANALKIT starten ticked
wait_for 30 xdotool search --onlyvisible --name "KANALKIT.EXE" || fail "KANALKIT did not start"
started=""
for pid in $(pgrep -f 'kanalkit\.exe'); do
  [[ $(readlink "/proc/$pid/cwd") == "$folder" ]] && started=$pid
done
[[ -n $started ]] || fail "KANALKIT did not start in the working folder"
kill "$started"
[[ -f $user/Desktop/KANALKIT.lnk ]] || fail "no desktop shortcut after the pages"

wine "$programs/uninstall.exe" >"$WORK/uninstall.out" 2>&1 &
PIDS+=($!)
wait_for 30 xdotool search --onlyvisible --name '^Deinstallation von KANALKIT' || fail "no uninstaller window"
wait_for 20 page_says confirm '^Deinstallation von KANALKIT' 'Dokumente.KANALKIT .*bleibt' ||
  fail "the uninstaller's page does not say the tables stay: $(cat "$WORK/confirm.txt")"
next_page '^Deinstallation von KANALKIT'  # uninstall
wait_for 60 sh -c "! test -e '$programs/kanalkit.exe'" || fail "the uninstaller's pages removed nothing"
next_page '^Deinstallation von KANALKIT'  # close
[[ -f $folder/FT_MEIN.CSV ]] || fail "the uninstaller's pages removed a table"
# Whatever the last page opened besides (the LIESMICH in the editor) ends with this prefix.
wineserver -k 2>/dev/null || true
echo "installer: files, licences, entries, shortcut, Apps entry, version information and working folder; the entries start there; uninstall keeps the tables; the pages show the GPL, offer the shortcut, start KANALKIT there and say the tables stay"
