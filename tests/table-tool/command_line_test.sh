#!/usr/bin/env bash
# The real kanalkit-table binary: help texts, exit statuses, messages naming file and line,
# output written whole or not at all, and the input never overwritten.
#   command_line_test.sh KANALKIT_TABLE CHIRP_FIXTURES DEMO_TABLE
set -euo pipefail
tool=$1
fixtures=$2
demo=$3
work=$(mktemp -d /tmp/kanalkit-table-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs the tool, keeping its output in out/err and its status in rc.
run() {
  set +e
  "$tool" "$@" >out 2>err
  rc=$?
  set -e
}
expect_rc() {
  [[ $rc -eq $1 ]] || fail "kanalkit-table $2: status $rc, expected $1; $(cat out err)"
}

run --help
expect_rc 0 --help
cp out help
# No help line is wider than an 80-column console, which would wrap it in the middle of a word.
fits() { (($(LC_ALL=C.UTF-8 wc -L <out) <= 79)); }
fits --help || fail "--help has lines over 79 columns"
for command in check from-chirp to-chirp diff; do
  grep -q "^  $command" help || fail "--help does not name $command"
  run "$command" --help
  expect_rc 0 "$command --help"
  grep -q "^Aufruf: kanalkit-table $command" out || fail "$command --help has no usage line"
  fits "$command --help" || fail "$command --help has lines over 79 columns"
done
run frobnicate
expect_rc 2 frobnicate
run check
expect_rc 2 "check without a file"

# A CHIRP list becomes a table the upload would send without refusal.
cp "$fixtures/chirp21_bom_crlf.csv" repeaters.csv
run from-chirp repeaters.csv
expect_rc 0 from-chirp
[[ -f FT_REPEATERS.CSV ]] || fail "from-chirp did not write FT_REPEATERS.CSV"
grep -q "5 Zeilen gelesen, 5 Kanäle nach FT_REPEATERS.CSV geschrieben, 0 ausgelassen" out ||
  fail "from-chirp summary: $(cat out)"
[[ $(head -c 46 FT_REPEATERS.CSV | od -An -c | tr -s ' ') == *'\r \n'* ]] ||
  fail "the table's lines do not end in CR LF"
run check FT_REPEATERS.CSV
expect_rc 0 "check FT_REPEATERS.CSV"
grep -q "^FT_REPEATERS.CSV:4: Kanal 3 schreiben: FMN 439.050 MHz, Ablage nach unten (-R) 7.6 MHz" out ||
  fail "check output: $(cat out)"

# Lines left out: status 1, each named with file and line; the rest is still written.
run from-chirp "$fixtures/chirp17_order_crlf.csv" -o FT_OLD.CSV
expect_rc 1 "from-chirp with a short line"
grep -q "chirp17_order_crlf.csv:5: 15 Felder, wo die Kopfzeile 17 hat; ausgelassen" out ||
  fail "the short line is not reported: $(cat out)"
[[ $(wc -l <FT_OLD.CSV) -eq 5 ]] || fail "FT_OLD.CSV should hold the header and 4 rows"

# A refused row: check says so with the upload's reason and ends with status 1.
printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;005;FM ;47000001;        ;   ;        ; \r\n' >FT_BAD.CSV
run check FT_BAD.CSV
expect_rc 1 "check with a refused row"
grep -q "^FT_BAD.CSV:2: abgewiesen: Frequenz außerhalb 10000 bis 47000000$" out ||
  fail "refusal not shown in UTF-8: $(cat out)"

# Files that cannot be read: status 2, the file named, nothing written and no leftovers.
run check missing.CSV
expect_rc 2 "check missing.CSV"
grep -q "missing.CSV" err || fail "the missing file is not named: $(cat err)"
run check .
expect_rc 2 "check on a folder"
printf 'hello world\n' >notes.txt
run from-chirp notes.txt -o FT_NOTES.CSV
expect_rc 2 "from-chirp on no CSV"
grep -q "notes.txt:1: keine Spalte \"Frequency\"" err || fail "no reason given: $(cat err)"
[[ ! -e FT_NOTES.CSV ]] || fail "a table was written from no list"
ls -A | grep -q 'XXXXXX\|\.CSV\.' && fail "temporary files left: $(ls -A)"

# The input is never overwritten, also not through another name for it.
before=$(md5sum <repeaters.csv)
run from-chirp repeaters.csv -o repeaters.csv
expect_rc 2 "from-chirp onto its input"
ln -s repeaters.csv alias.csv
run to-chirp FT_REPEATERS.CSV -o FT_REPEATERS.CSV
expect_rc 2 "to-chirp onto its input"
[[ $(md5sum <repeaters.csv) == "$before" ]] || fail "the input was changed"
run from-chirp repeaters.csv -o alias.csv
expect_rc 2 "from-chirp onto a link to its input"
[[ $(md5sum <repeaters.csv) == "$before" ]] || fail "the input was changed through a link"

# The demo table through CHIRP and back still passes check, and an existing target is replaced.
run to-chirp "$demo" -o demo.csv
expect_rc 0 to-chirp
head -1 demo.csv | grep -q '^Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE' ||
  fail "to-chirp header: $(head -1 demo.csv)"
echo old >FT_DEMO.CSV
run from-chirp demo.csv -o FT_DEMO.CSV
expect_rc 0 "from-chirp demo.csv"
run check FT_DEMO.CSV
expect_rc 0 "check FT_DEMO.CSV"
[[ $(grep -c ': Kanal [0-9]* schreiben: ' out) -eq $(($(wc -l <"$demo") - 1)) ]] ||
  fail "the demo table lost channels on the way"
# A report that cannot be written is a failure (status 2, said on standard error), never a
# silent success; a conversion whose report is lost writes no table.
if [[ -w /dev/full ]]; then
  set +e
  "$tool" check FT_DEMO.CSV >/dev/full 2>err
  rc=$?
  set -e
  expect_rc 2 "check >/dev/full"
  grep -q "^kanalkit-table: Standardausgabe: " err || fail "no write error said: $(cat err)"
  set +e
  "$tool" from-chirp repeaters.csv -o FT_FULL.CSV >/dev/full 2>err
  rc=$?
  set -e
  expect_rc 2 "from-chirp >/dev/full"
  [[ ! -e FT_FULL.CSV ]] || fail "a table was written although its report was lost"
else
  fail "/dev/full is missing: the write-error case cannot run"
fi

# check --radio: the readout's channels in use that the table leaves alone are named.
printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;005;FM ;14550000;        ;   ;        ; \r\n' >FT_ONE.CSV
run check FT_ONE.CSV --radio "$demo"
expect_rc 0 "check --radio"
grep -q "$(basename "$demo"):2: Kanal 1 hat keine Zeile in FT_ONE.CSV: ein Senden lässt ihn, wie er ist" out ||
  fail "check --radio: $(cat out)"

# diff: 0 when a send of B changes nothing against the readout A, 1 when it changes a channel,
# 2 when a named record file cannot be read.
cp "$demo" KANALKIT.CSV
run diff KANALKIT.CSV KANALKIT.CSV
expect_rc 0 "diff of a table with itself"
grep -q "ein Senden ändert keinen Kanal" out || fail "diff alike: $(cat out)"
run diff KANALKIT.CSV FT_ONE.CSV
expect_rc 1 "diff with a changed channel"
grep -q "^Kanal 5: " out || fail "diff does not name channel 5: $(cat out)"
run diff KANALKIT.CSV FT_ONE.CSV --mem NOWHERE.MEM
expect_rc 2 "diff --mem with a missing file"
run diff KANALKIT.CSV
expect_rc 2 "diff with one table"

# diff with a CHIRP image: as A it stands for the readout of that memory; as B, what a restore
# of it changes; a file that is no FT-857 image is refused with the reason.
us="$fixtures/../real-memory/Yaesu_FT-857_897_US.img"
cp "$us" US.img
run diff US.img US.img
expect_rc 0 "diff of an image with itself"
grep -q "ein Wiederherstellen ändert keinen Kanal" out || fail "diff image alike: $(cat out)"
run diff US.img FT_ONE.CSV
expect_rc 1 "diff of a table against an image"
grep -q "^Kanal 5: neu: FM 145.500 MHz" out || fail "diff image-table: $(cat out)"
run diff KANALKIT.CSV US.img
expect_rc 2 "diff of an image against a table without its record file"
grep -q "ohne die Speicherdatei seiner Auslesung" err || fail "diff table-image: $(cat err)"
head -c 7480 US.img >SHORT.img
run diff US.img SHORT.img
expect_rc 2 "diff with an image one byte short"
grep -q "SHORT.img: kein CHIRP-Abbild eines FT-857: die Datei ist 7480 Bytes lang" err ||
  fail "diff short image: $(cat err)"
{ head -c 7341 US.img; printf '\x00\xffchirp\xeeimg\x00\x01'; printf '{"vendor": "Yaesu", "model": "FT-817"}' | base64 -w0; } >FT817.img
run diff US.img FT817.img
expect_rc 2 "diff with another model's image"
grep -q "für das Modell „Yaesu FT-817“ gespeichert" err || fail "diff FT-817 image: $(cat err)"

echo "kanalkit-table: help, statuses, messages and safe output as expected"
