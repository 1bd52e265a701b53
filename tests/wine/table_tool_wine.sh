#!/usr/bin/env bash
# kanalkit-table.exe under Wine against the Linux build on the same files: check, from-chirp and
# to-chirp on the fixtures give the same standard output, error output, exit status and written
# files, byte for byte (CR LF written once, the same texts, the same refusals), except that
# output redirected into a file has CR LF line ends on Windows (UTF-8 on both). Output into a
# pipe is in the console's code page (850 on a German Windows), with CR LF; kanalkit.exe --help
# the same way. In a console window the umlauts are right.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_lib.sh"

demo=$here/../../tools/demo-image/demo_channels.csv
fixtures=$WINE_DATA/chirp
# A table with the refusals and warnings of check: a short row, a bad mode, an odd frequency.
printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\nM; ;002;XYZ;14560000;;;;\r\nM; ;003;FM\r\nM; ;004;USB; 1420000; 1423000;USB;DX SPLIT;*\r\nM; ;005;FM ;43905000;42965000;FM ;DM0ABC  ;*\r\n' \
  >"$WORK/FT_MIXED.CSV"

cases=(
  "check FT_DEMO.CSV"
  "check FT_MIXED.CSV"
  "check FT_E2E.CSV"
  "check missing.CSV"
  "to-chirp FT_DEMO.CSV -o demo.csv"
  "to-chirp FT_E2E.CSV -o e2e.csv"
  "from-chirp chirp17_order_crlf.csv -o FT_OLD.CSV"
  "from-chirp chirp18_comments_lf.csv"
  "from-chirp chirp21_bom_crlf.csv"
  "from-chirp chirp21_bom_crlf.csv --first 1 -o FT_FIRST.CSV"
  "--help"
)
for side in linux windows; do
  mkdir -p "$WORK/$side"
  cp "$demo" "$WORK/$side/FT_DEMO.CSV"
  cp "$WINE_DATA/e2e_channels.csv" "$WORK/$side/FT_E2E.CSV"
  cp "$WORK/FT_MIXED.CSV" "$fixtures"/*.csv "$WORK/$side/"
done
n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  read -ra args <<<"$c"
  (cd "$WORK/linux" && set +e && "$LINUX_DIR/tools/kanalkit-table/kanalkit-table" "${args[@]}" \
    >"out$n" 2>"err$n"; echo $? >"rc$n")
  (cd "$WORK/windows" && set +e && wine "$WIN_DIR/kanalkit-table.exe" "${args[@]}" \
    >"out$n" 2>"err$n"; echo $? >"rc$n")
  # Wine's own failure to start a program ("wine: ...", "wine client error:...") is no answer of
  # the program, which never writes those: shown and run once more.
  if grep -qE '^wine( client error)?:' "$WORK/windows/err$n"; then
    echo "Wine failed to start case $n, run again: $(head -c 300 "$WORK/windows/err$n")" >&2
    (cd "$WORK/windows" && set +e && wine "$WIN_DIR/kanalkit-table.exe" "${args[@]}" \
      >"out$n" 2>"err$n"; echo $? >"rc$n")
  fi
done
# Every file of both folders: the outputs of every case and the tables and lists written.
(cd "$WORK/linux" && find . -type f | LC_ALL=C sort) >"$WORK/linux.files"
(cd "$WORK/windows" && find . -type f | LC_ALL=C sort) >"$WORK/windows.files"
diff "$WORK/linux.files" "$WORK/windows.files" || fail "the two builds wrote different files"
differ=0
mapfile -t files <"$WORK/linux.files"
for f in "${files[@]}"; do
  # Redirected output: the Linux bytes with every line end CR LF, nothing else.
  if [[ $f =~ ^\./(out|err)[0-9]+$ ]] && [[ -s $WORK/linux/$f ]]; then
    sed 's/$/\r/' "$WORK/linux/$f" >"$WORK/crlf"
    cmp -s "$WORK/crlf" "$WORK/windows/$f" || {
      differ=1
      echo "differs (not the Linux output with CR LF): $f" >&2
      echo "  windows: $(head -c 400 "$WORK/windows/$f" | cat -v)" >&2
    }
    continue
  fi
  if ! cmp -s "$WORK/linux/$f" "$WORK/windows/$f"; then
    differ=1
    echo "differs: $f" >&2
    for side in linux windows; do
      echo "  $side: $(head -c 400 "$WORK/$side/$f" | cat -v)" >&2
    done
  fi
done
((differ == 0)) || fail "kanalkit-table.exe under Wine differs from the Linux build"
grep -qv '^0$' "$WORK"/linux/rc* || fail "no case ended with a status other than 0"

# In a console window, as the command prompt shows it, with the German code page 850 (see
# wine_lib.sh): the report and an error message are written through the
# console's wide calls, so every umlaut is right (UTF-8 bytes there would read "gek├╝rzt").
# The window's text is read off a screenshot, enlarged and inverted for the OCR.
start_display
tool="Z:${WIN_DIR//\//\\}\\kanalkit-table.exe"
(cd "$WORK/windows" && exec wine wineconsole cmd /c \
  "$tool from-chirp chirp21_bom_crlf.csv -o FT_CONSOLE.CSV & $tool check -x & pause") \
  >"$WORK/console.out" 2>&1 &
console=$!
PIDS+=("$console")
wait_for 30 grep -q . "$WORK/windows/FT_CONSOLE.CSV" || fail "the console run wrote no table"
sleep 2
import -window root -resize 300% -negate "$WORK/console.png"
tesseract "$WORK/console.png" - -l deu 2>/dev/null >"$WORK/console.txt"
for text in 'Name "Ufer, Süd"' 'gekürzt' 'nicht übernommen' '5 Kanäle nach FT_CONSOLE'; do
  grep -qF "$text" "$WORK/console.txt" || fail "the console lacks \"$text\": $(cat "$WORK/console.txt")"
done
grep -qE 'unbekannte Option .{1,6} für check' "$WORK/console.txt" ||
  fail "the console lacks the error message: $(cat "$WORK/console.txt")"
focus "$(xdotool search --onlyvisible --name 'cmd.exe' | head -n 1)"
keys Return
wait_for 30 sh -c "! kill -0 $console 2>/dev/null" || fail "the console did not close"
# Into a pipe: the console's code page, CR LF. The umlauts of a report and of kanalkit --help
# as code page 850 has them (ü 0x81, ä 0x84), never as UTF-8; into a file kanalkit --help is
# UTF-8 with CR LF, as kanalkit-table's reports are.
cp850() { iconv -f UTF-8 -t CP850 | sed 's/$/\r/'; }
(cd "$WORK/windows" && wine "$WIN_DIR/kanalkit-table.exe" from-chirp chirp21_bom_crlf.csv \
  -o FT_PIPE.CSV 2>/dev/null | cat >"$WORK/pipe.txt") || true
(cd "$WORK/linux" && "$LINUX_DIR/tools/kanalkit-table/kanalkit-table" from-chirp \
  chirp21_bom_crlf.csv -o FT_PIPE.CSV 2>/dev/null | cp850 >"$WORK/pipe-expected.txt") || true
LC_ALL=C grep -q $'gek\x81rzt' "$WORK/pipe-expected.txt" || fail "the report has no umlaut to look at"
cmp -s "$WORK/pipe.txt" "$WORK/pipe-expected.txt" ||
  fail "a report into a pipe is not in code page 850 with CR LF: $(head -c 300 "$WORK/pipe.txt" | cat -v)"
# kanalkit.exe's own usage names the Windows ports, so it is held against itself: UTF-8 with CR LF
# into a file, the same text in code page 850 into a pipe.
wine "$WIN_DIR/kanalkit.exe" --help >"$WORK/help-file.txt" 2>/dev/null
wine "$WIN_DIR/kanalkit.exe" --help 2>/dev/null | cat >"$WORK/help-pipe.txt"
grep -q 'Speicherkanäle' "$WORK/help-file.txt" && ! grep -qv $'\r$' "$WORK/help-file.txt" ||
  fail "kanalkit --help into a file is not UTF-8 with CR LF: $(head -c 300 "$WORK/help-file.txt" | cat -v)"
iconv -f UTF-8 -t CP850 "$WORK/help-file.txt" | cmp -s - "$WORK/help-pipe.txt" ||
  fail "kanalkit --help into a pipe is not code page 850: $(head -c 300 "$WORK/help-pipe.txt" | cat -v)"

echo "kanalkit-table.exe: ${#cases[@]} cases, $(wc -l <"$WORK/linux.files") files alike; umlauts right in a console; pipes in code page 850"
