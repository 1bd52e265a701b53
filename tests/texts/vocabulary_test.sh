#!/usr/bin/env bash
# One German word for each thing, in everything an owner reads: the program's and the tools'
# texts, LIESMICH, the README's German quotes, the man pages, the menu entry and the installer
# (the glossary in LIESMICH lists the words). Each row of the table: a word no longer used, and
# the one to use.
#   vocabulary_test.sh SOURCE_DIR
set -euo pipefail
root=$1
files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(
  find "$root/src" "$root/tools" -name '*.cpp' -print0
  find "$root/src" "$root/tools" -name '*.h' -print0
  printf '%s\0' "$root"/packaging/*.1 "$root/packaging/LIESMICH.txt" "$root/README.md" \
    "$root/packaging/kanalkit.desktop" "$root/packaging/windows/kanalkit.nsi")

# rejected (an extended regular expression) | the word to use
table=(
  'Datensatzdatei|Speicherdatei'
  'Rauschsperre|Tonsquelch'
  'Schrittweite|Schritt'
  'Schritteinstellung|Schritt'
  'Abstimmschritt|Schritt'
  'geleert|gelöscht'
  '[0-9],[0-9]+ (MHz|kHz)|the decimal point: 145.500 MHz'
  'simuliert(es|en) FT.?857|ein simuliertes Funkgerät'
  'abgebrochen nach Kanal|nach Kanal N abgebrochen'
  'in Gro(ß|\\\[ss\])buchstaben gesendet|umlauts spelled out in their own case'
)
failed=0
for row in "${table[@]}"; do
  rejected=${row%|*}
  use=${row##*|}
  if found=$(grep -nE "$rejected" "${files[@]}"); then
    echo "FAIL: \"$rejected\" where \"$use\" is the word:" >&2
    sed "s|^$root/||" <<<"$found" >&2
    failed=1
  fi
done
((failed == 0)) || exit 1
echo "vocabulary: ${#table[@]} rejected words absent from ${#files[@]} files"
