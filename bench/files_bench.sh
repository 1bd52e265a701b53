#!/usr/bin/env bash
# Memory and start-up time of the real kanalkit (its window under Xvfb) against files that
# used to hurt: an upload of a table whose second line is 1 GB long (a sparse file, so it costs
# no disk), a settings file with a 50 MB line, and one of a million lines. Prints the peak
# resident memory and the time of each run; asserts nothing.
#
#   bench/files_bench.sh [--build DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build
[[ "${1:-}" == "--build" ]] && build=$2
kanalkit=$build/kanalkit
sim=$build/tools/radio-sim/kanalkit-radio-sim
source "$root/tests/e2e/e2e_lib.sh" "$kanalkit" "$sim" "" ""

# measured NAME ARGS...: kanalkit in $WORK under run_measured.py.
measured() {
  local name=$1
  shift
  (cd "$WORK" && exec python3 "$here/run_measured.py" "$WORK/$name.rusage" "$KANALKIT" "$@") \
    >"$WORK/$name.out" 2>&1 &
  KANALKIT_PID=$!
  PIDS+=("$KANALKIT_PID")
  wait_for 30 xdotool search --onlyvisible --name "KANALKIT.EXE" || fail "$name: no window"
  WINDOW=$(xdotool search --onlyvisible --name "KANALKIT.EXE" | head -n 1)
  focus "$WINDOW"
}

report() {  # report NAME WHAT
  local user sys rss start end code
  read -r user sys rss start end code <"$WORK/$1.rusage"
  printf '%-34s peak RSS %6.1f MiB   run %6.2f s   CPU %5.2f s   exit %s\n' "$2" \
    "$(echo "$rss / 1024" | bc -l)" "$(echo "$end - $start" | bc -l)" "$(echo "$user + $sys" | bc -l)" "$code"
}

start_display
start_sim

# A table: the header, a 1 GB line of NUL bytes, then one row.
settings 1 38400
printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n' >"$WORK/FT_HUGE.CSV"
truncate -s $((1 << 30)) "$WORK/FT_HUGE.CSV"
printf '\r\nM; ;005;FM ;14550000;        ;   ;        ; \r\n' >>"$WORK/FT_HUGE.CSV"
measured upload
keys alt+d z
choose_file "$WORK/FT_HUGE.CSV"
text=$(message_text 120)
grep -q "Zeile 2: Zeile zu lang" <<<"$text" || echo "unexpected box: $text"
answer_message
finished 60 >/dev/null
wait "$KANALKIT_PID" || true
report upload "upload, one line of 1 GB"
rm -f "$WORK/FT_HUGE.CSV"

# Settings: a 50 MB line; then a million lines. Each run ends with Ende from the CAT menu.
for kind in long many; do
  if [[ $kind == long ]]; then
    { printf 'KANALKIT.INI\r\nCOM:'; head -c $((50 << 20)) /dev/zero | tr '\0' '3'; printf '\r\nCAT:9600\r\n'; } \
      >"$WORK/KANALKIT.INI"
  else
    { printf 'KANALKIT.INI\r\nCOM:2\r\nCAT:9600\r\n'; yes 'NOTIZ' | head -n 1000000 || true; } >"$WORK/KANALKIT.INI"
  fi
  measured "settings-$kind"
  # A port value of more than one digit is no port: its box comes first.
  if [[ $kind == long ]]; then
    message_text 60 >/dev/null
    answer_message
    focus "$WINDOW"  # the box took the keyboard with it
  fi
  keys alt+t e
  wait "$KANALKIT_PID" || true
  report "settings-$kind" "settings, $([[ $kind == long ]] && echo "a 50 MB line" || echo "a million lines")"
done
stop_sim
