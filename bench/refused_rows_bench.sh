#!/usr/bin/env bash
# A table of many rows the upload refuses, sent by the real kanalkit under Xvfb against the
# simulator: how long from the file choice to the closing box, and how many rows a second the
# window takes. Every row is refused (channel 999), so nothing goes to the radio and the time
# is the reading, the refusal lines in the window and the status line. Prints figures; asserts
# nothing but that the box counts every row.
#
#   bench/refused_rows_bench.sh [--build DIR] [--rows N]
#
# Default: 1000000 rows (about 45 MB).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build
rows=1000000
while (($#)); do
  case $1 in
    --build) build=$2; shift ;;
    --rows) rows=$2; shift ;;
    *) sed -n 8,10p "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
  shift
done
[[ $rows =~ ^[0-9]+$ ]] && ((rows >= 1)) || { echo "--rows needs a number" >&2; exit 2; }
kanalkit=$build/kanalkit
sim=$build/tools/radio-sim/kanalkit-radio-sim
for tool in "$kanalkit" "$sim"; do [[ -x $tool ]] || { echo "not built: $tool" >&2; exit 1; }; done
source "$root/tests/e2e/e2e_lib.sh" "$kanalkit" "$sim"

python3 - "$rows" "$WORK/FT_BENCH.CSV" <<'PY'
import sys
rows, path = int(sys.argv[1]), sys.argv[2]
row = b"M; ;999;FM ;14550000;        ;   ;        ; \r\n"
with open(path, "wb") as f:
    f.write(b"m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n")
    for _ in range(rows // 10000):
        f.write(row * 10000)
    f.write(row * (rows % 10000))
PY
start_display
start_sim
settings 1 38400
start_kanalkit
keys alt+d z
choose_file "$WORK/FT_BENCH.CSV"
start=$(date +%s.%N)
text=$(message_text 3600)
end=$(date +%s.%N)
grep -q "$rows Zeilen der Tabelle nicht gesendet" <<<"$text" || fail "box: $text"
answer_message
message_text 30 >/dev/null  # the box that says the upload is over
answer_message
wait_exit 30 1
python3 - "$rows" "$start" "$end" <<'PY'
import sys
rows, start, end = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
seconds = end - start
print(f"refused rows: {rows}, file chosen to box: {seconds:.1f} s "
      f"(includes the 1 s of the port line), {rows / seconds:.0f} rows/s")
PY
