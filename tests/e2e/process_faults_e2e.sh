#!/usr/bin/env bash
# Faults of the process during a readout. The X display goes away: Qt ends kanalkit with status
# 1, and the port still gets its earlier line settings back, the table keeps whole rows and the
# record of the unfinished readout lies beside it. A file-size limit (ulimit -f): the table's
# write fails, the box says the file is too large, the status is 1 and the port is given back.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

last_line() { grep "line:" "$WORK/sim.out" | tail -n 1; }
line_back() { [[ "$(last_line)" == "$before" ]]; }
check_line_back() {  # check_line_back WHAT
  wait_for 5 line_back || true
  stop_sim
  [[ "$(last_line)" == "$before" ]] || fail "$1: line settings after the end: '$(last_line)'"
  grep -q "line: 38400 8N2" "$WORK/sim.out" || fail "$1: the readout never set 38400 8N2"
}
settings 1 38400

# The display goes away while channels are read.
"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
start_display
xvfb=${PIDS[-1]}
start_sim --image "$WORK/radio.img" --log "$WORK/frames.log"
before=$(last_line)
start_kanalkit
keys alt+d v
# 100 frames: past the map (28), channels 1 and 8 (29 each) and the confirmation of their group.
frames_at_least() { (($(wc -l <"$WORK/frames.log" 2>/dev/null || echo 0) >= $1)); }
wait_for 60 frames_at_least 100 || fail "the readout did not start"
kill -TERM "$xvfb"
code=0
wait "$KANALKIT_PID" || code=$?
[[ $code -eq 1 ]] || fail "display gone: exit code $code, expected 1"
check_line_back "display gone"
rows=$(($(wc -l <"$WORK/KANALKIT.CSV") - 1))
((rows >= 1)) || fail "display gone: no row kept"
cmp -n "$(stat -c %s "$WORK/KANALKIT.CSV")" "$WORK/KANALKIT.CSV" "$DATA/e2e_channels.csv" ||
  fail "display gone: the rows kept are not the radio's"
python3 - "$WORK/KANALKIT.CSV" "$WORK/KANALKIT.UNF" <<'PY' || fail "display gone: no record"
import sys, zlib
table, record = (open(p, "rb").read() for p in sys.argv[1:3])
assert record == b"KANALKIT.CSV\r\nBytes:%d\r\nCRC32:%08X\r\n" % (len(table), zlib.crc32(table)), record
PY
echo "display gone: status 1, $rows rows kept with their record, line settings back"

# A file-size limit of 4 KiB: the table cannot take all 211 lines of an empty radio.
rm -f "$WORK/KANALKIT.CSV" "$WORK/KANALKIT.UNF"
printf '#!/usr/bin/env bash\nulimit -f 4\nexec "%s" "$@"\n' "$KANALKIT" >"$WORK/limited"
chmod +x "$WORK/limited"
KANALKIT=$WORK/limited
start_display
start_sim
before=$(last_line)
start_kanalkit --fast
keys alt+d v
text=$(message_text 60)
grep -q "KANALKIT.CSV kann nicht geschrieben werden: Datei ist zu groß" <<<"$text" ||
  fail "file size limit: box: $text"
answer_message
wait_exit 30 1
check_line_back "file size limit"
size=$(stat -c %s "$WORK/KANALKIT.CSV")
((size <= 4096)) || fail "file size limit: the table has $size bytes"
echo "file size limit: box 'Datei ist zu groß', status 1, line settings back"
