#!/usr/bin/env bash
# Memory and time of the real kanalkit-table on large files: from-chirp on a CHIRP list of a
# million lines (every line a channel with a tone and a step the table cannot carry, and each
# Location used many times), check on the table it writes, and check on a table of a million
# rows. Prints the peak resident memory, the time and the size of each report; asserts nothing.
#
#   bench/table_tool_bench.sh [--build DIR] [--lines N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build
lines=1000000
while (($# > 0)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
tool=$build/tools/kanalkit-table/kanalkit-table
work=$(mktemp -d "${TMPDIR:-/tmp}/kanalkit-table-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$lines" <<'PY'
import sys
n = int(sys.argv[1])
with open("big.csv", "w", newline="") as out:
    out.write("Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,"
              "DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,"
              "RPT2CALL,DVCODE\r\n")
    for i in range(n):
        khz = 144000 + (i % 4000) * 5
        out.write(f"{i % 210 + 1},Relais {i},{khz // 1000}.{khz % 1000:03d}000,,0.000000,Tone,"
                  f"88.5,88.5,023,NN,023,Tone->Tone,FM,12.50,,,,,,,\r\n")
with open("FT_BIG.CSV", "w", newline="") as out:
    out.write("m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n")
    for i in range(n):
        out.write(f"M; ;{i % 210 + 1:03d};FM ;{14400000 + (i % 4000) * 500:8d};        ;   ;"
                  f"RELAIS  ;*\r\n")
PY

measured() {  # measured WHAT ARGS...
  local what=$1
  shift
  python3 "$here/run_measured.py" rusage "$tool" "$@" >report.txt 2>err.txt || true
  local user sys rss start end code
  read -r user sys rss start end code <rusage
  printf '%-44s peak RSS %6.1f MiB   run %6.2f s   report %6d lines, %7.1f KiB   exit %s\n' \
    "$what" "$(echo "$rss / 1024" | bc -l)" "$(echo "$end - $start" | bc -l)" \
    "$(wc -l <report.txt)" "$(echo "$(stat -c %s report.txt) / 1024" | bc -l)" "$code"
}

echo "kanalkit-table on $lines lines ($(du -h big.csv | cut -f1) CHIRP list, $(du -h FT_BIG.CSV | cut -f1) table)"
measured "from-chirp, $lines lines" from-chirp big.csv -o FT_FROM.CSV
grep -m 3 "Warnungen dieser Art" report.txt | cut -c 1-150
measured "check of its 210-channel table" check FT_FROM.CSV
measured "check, $lines rows" check FT_BIG.CSV
