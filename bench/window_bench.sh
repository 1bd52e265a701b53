#!/usr/bin/env bash
# What the user runs, measured: the real kanalkit (its window under Xvfb, its serial code),
# driven by keys against kanalkit-radio-sim, for the readout and the upload of a table chosen
# in the file dialog, and the whole-radio backup (kanalkit --image, transfer "image"), in the
# normal mode and with --fast. Reports the frames and their spacing
# as the simulator received them, against the floor of the mode, and the CPU time and peak
# memory of the kanalkit process. Prints figures; asserts nothing.
#
#   bench/window_bench.sh [--build DIR] [--channels N | --quick] [--radio FILE] [--table FILE]
#                         [--write-all] [--latency-ms N] [--no-baud-pace]
#                         [--speed 4800|9600|38400] [--guard-ms N] [--split-ms N]
#                         [--transfers "readout upload image"] [--modes "normal fast"]
#
# Defaults: 210 channels in use, 2 ms latency, answers at the line speed (--baud-pace) of 38400
# bit/s, the program's fast-mode guard (5 ms, 7 at 4800 bit/s), both transfers, both modes. The
# full normal-mode readout takes about six minutes. KEEP_E2E=1 keeps the work folder.
# --radio: the radio holds this memory image (as kanalkit-radio-sim --image loads it) instead of
# one made from the table of --channels; --table: the table the upload sends and the readout is
# compared with (with --radio and no --table, the upload sends the KANALKIT.CSV of the readout
# run just before it in the same mode); --write-all: the upload runs as kanalkit --write-all.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

build=$root/build
kanalkit="" sim="" make_image=""
channels=210 latency=2 pace=1 speed=38400 guard="" split=0
radio="" table="" write_all=0
transfers="readout upload" modes="normal fast"
usage() { sed -n '9,20p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
  case $1 in
    --build) build=$2; shift ;;
    --kanalkit) kanalkit=$2; shift ;;
    --sim) sim=$2; shift ;;
    --make-image) make_image=$2; shift ;;
    --channels) channels=$2; shift ;;
    --quick) channels=4 ;;
    --radio) radio=$(realpath "$2"); shift ;;
    --table) table=$(realpath "$2"); shift ;;
    --write-all) write_all=1 ;;
    --latency-ms) latency=$2; shift ;;
    --no-baud-pace) pace=0 ;;
    --speed) speed=$2; shift ;;
    --guard-ms) guard=$2; shift ;;
    --split-ms) split=$2; shift ;;
    --transfers) transfers=$2; shift ;;
    --modes) modes=$2; shift ;;
    *) usage ;;
  esac
  shift
done
[[ $channels =~ ^[0-9]+$ ]] && ((channels <= 210)) || usage
[[ $speed == 4800 || $speed == 9600 || $speed == 38400 ]] || usage
# The program's guard: 5 ms, or three character times in whole milliseconds if that is longer.
guard=${guard:-$(awk -v s="$speed" 'BEGIN { g = int((3 * 11000000 / s + 999) / 1000); print (g > 5 ? g : 5) }')}
kanalkit=${kanalkit:-$build/kanalkit}
sim=${sim:-$build/tools/radio-sim/kanalkit-radio-sim}
make_image=${make_image:-$build/tools/demo-image/kanalkit-make-image}
for tool in "$kanalkit" "$sim" "$make_image"; do
  [[ -x $tool ]] || { echo "not built: $tool" >&2; exit 1; }
done
for file in "$radio" "$table"; do
  [[ -z $file || -f $file ]] || { echo "no such file: $file" >&2; exit 1; }
done

# The display, the simulator, keys and the settings file: the end-to-end tests' own steps.
source "$root/tests/e2e/e2e_lib.sh" "$kanalkit" "$sim" "" "$make_image"

# 210 rows; channels 1 to N in use: FM simplex from 144.005 MHz, 5 kHz apart, each named,
# all below the repeater sub-band (145.600 MHz up), which would add a shift.
make_table() {
  local n kind
  printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n'
  for n in $(seq 1 210); do
    kind=M
    ((n <= 200)) || kind=P
    if ((n <= channels)); then
      printf '%s; ;%03d;FM ;%8d;        ;   ;KANAL%03d;*\r\n' $kind "$n" $((14400000 + 500 * n)) "$n"
    else
      printf '%s; ;%03d;   ;        ;        ;   ;        ; \r\n' $kind "$n"
    fi
  done
}

# launch ARGS...: kanalkit in $WORK under run_measured.py; false when no window appears.
launch() {
  rm -f "$WORK/rusage"
  (cd "$WORK" && exec python3 "$here/run_measured.py" "$WORK/rusage" "$KANALKIT" "$@") \
    >"$WORK/kanalkit.out" 2>&1 &
  KANALKIT_PID=$!
  PIDS+=("$KANALKIT_PID")
  local deadline=$((SECONDS + 20))
  WINDOW=""
  until [[ -n $WINDOW ]]; do
    kill -0 "$KANALKIT_PID" 2>/dev/null && ((SECONDS < deadline)) || return 1
    sleep 0.1
    WINDOW=$(xdotool search --name "KANALKIT.EXE" 2>/dev/null | head -n 1) || true
  done
  focus "$WINDOW"
}

# looks_normal TIMES: true when the first frames were sent as the normal mode sends them:
# reads of one byte each at consecutive addresses (the fast mode uses both bytes of a read,
# so its reads step by two), or frames 55 ms apart where the fast mode's floor is far below.
looks_normal() {
  python3 - "$1" "$fast_floor" <<'PY'
import sys
frames = [line.split() for line in open(sys.argv[1])][:25]
reads = [int(f[2] + f[3], 16) for f in frames if f[6] == "BB"]
steps_of_one = sum(b - a == 1 for a, b in zip(reads, reads[1:]))
times = [float(f[1]) for f in frames[4:]]
mean_ms = (times[-1] - times[0]) * 1000 / (len(times) - 1)
sys.exit(0 if steps_of_one >= 10 or (float(sys.argv[2]) < 30 and mean_ms >= 45) else 1)
PY
}

# wait_run SECONDS: waits for kanalkit to end; 2 when --fast turned out not to be the fast mode.
wait_run() {
  local deadline=$((SECONDS + $1)) checked=0
  while kill -0 "$KANALKIT_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "kanalkit did not end within $1 s"
    if [[ $mode == fast && $checked == 0 && -e $times ]] && (($(wc -l <"$times") >= 25)); then
      checked=1
      if looks_normal "$times"; then
        kill -TERM "$KANALKIT_PID" 2>/dev/null || true
        wait "$KANALKIT_PID" 2>/dev/null || true
        return 2
      fi
    fi
    # The box that says what was done; the program ends when it is answered.
    if [[ -n "$(xdotool search --onlyvisible --name '^KANALKIT$' 2>/dev/null | head -n 1)" ]]; then
      finished 30 >/dev/null
    fi
    sleep 0.2
  done
  local code=0
  wait "$KANALKIT_PID" || code=$?
  [[ $code -eq 0 ]] || fail "kanalkit ended with exit code $code: $(cat "$WORK/kanalkit.out")"
}

# changed_bytes: how many bytes of the radio image the upload changed.
changed_bytes() { cmp -l "$WORK/after.img" "$WORK/radio.img" | wc -l || true; }

wire_ms=$(awk -v s="$speed" -v p="$pace" 'BEGIN { printf "%.3f", p ? 7 * 11 * 1000 / s : 0 }')
# A whole answer is in after the latency, the split and the wire time.
answer_ms=$(awk -v l="$latency" -v s="$split" -v w="$wire_ms" 'BEGIN { printf "%.3f", l + s + w }')
normal_floor=$(awk -v a="$answer_ms" 'BEGIN { printf "%.3f", (a > 55 ? a : 55) }')
fast_floor=$(awk -v g="$guard" -v a="$answer_ms" 'BEGIN { printf "%.3f", g + a }')
sim_options=(--latency-ms "$latency")
((pace)) && sim_options+=(--baud-pace)
((split)) && sim_options+=(--split-ms "$split")

# FT_BENCH.CSV: the table the upload sends; the readout's table is compared with it. With
# --radio and no --table it is the readout's own, taken after each readout.
if [[ -n $table ]]; then
  cp "$table" "$WORK/FT_BENCH.CSV"
elif [[ -z $radio ]]; then
  make_table >"$WORK/FT_BENCH.CSV"
fi
if [[ -n $radio ]]; then
  cp "$radio" "$WORK/radio.img"
else
  "$MAKE_IMAGE" "$WORK/FT_BENCH.CSV" "$WORK/radio.img"
fi
upload_args=()
((write_all)) && upload_args=(--write-all)
start_display
settings 1 "$speed"
echo "kanalkit $KANALKIT"
if [[ -n $radio ]]; then
  echo -n "radio: the image $radio, the upload sends"
  echo -n " $( [[ -n $table ]] && echo "$table" || echo "the readout's table"), "
  channels=210  # for the time allowed
else
  echo -n "radio: $channels of 210 channels in use, "
fi
echo "$( ((write_all)) && echo "the upload as kanalkit --write-all, ")latency $latency ms," \
  "$( ((pace)) && echo "answers at the line speed" || echo "answers at once")," \
  "$( ((split)) && echo "second byte $split ms after the first, ")$speed bit/s 8N2"
echo "floor per frame: normal $normal_floor ms (the 55 ms pause, or the answer time if longer);" \
  "fast $fast_floor ms (guard $guard ms + latency$( ((split)) && echo " + split")" \
  "+ wire time of 7 bytes $wire_ms ms)"
echo

results=$WORK/results
: >"$results"
fast_available=1
for mode in $modes; do
  for transfer in $transfers; do
    if [[ $mode == fast && $fast_available == 0 ]]; then continue; fi
    times=$WORK/times.$transfer.$mode
    floor=$normal_floor args=()
    if [[ $mode == fast ]]; then floor=$fast_floor args=(--fast); fi
    rm -f "$WORK/KANALKIT.CSV" "$WORK/KANALKIT.img" "$WORK/after.img"
    [[ $transfer == image ]] && args+=(--image)
    [[ $transfer == upload ]] && args+=("${upload_args[@]}")
    if [[ $transfer == upload && ! -e $WORK/FT_BENCH.CSV ]]; then
      echo "upload, $mode mode: no table to send (--radio without --table needs a readout first)"
      continue
    fi
    start_sim --image "$WORK/radio.img" --save "$WORK/after.img" --frame-times "$times" \
      "${sim_options[@]}"
    echo "running: $transfer, $mode mode ..."
    if ! launch "${args[@]}"; then
      stop_sim
      [[ $mode == fast ]] || fail "the main window did not appear: $(cat "$WORK/kanalkit.out")"
      fast_available=0
      echo "fast mode unavailable: kanalkit --fast did not open its window" \
        "($(head -c 200 "$WORK/kanalkit.out"))"
      continue
    fi
    if [[ $transfer == readout || $transfer == image ]]; then
      keys alt+d v
    else
      keys alt+d z
      choose_file FT_BENCH.CSV  # the dialog opens in the working folder
    fi
    code=0
    wait_run $((channels * 6 + 21 * 15 + 120 + 900)) || code=$?
    stop_sim
    if ((code == 2)); then
      fast_available=0
      echo "fast mode unavailable: this kanalkit accepts --fast but runs the normal mode"
      continue
    fi
    if [[ $transfer == image ]]; then
      # The clone range: the jumper word at 0x0004, then 0x0068 on (7341 bytes: this radio's
      # jumper word is none of the two known ones).
      python3 - "$WORK/KANALKIT.img" "$WORK/radio.img" <<'PY' && check="image as in the radio" ||
import sys
image, radio = (open(p, "rb").read() for p in sys.argv[1:3])
sys.exit(0 if image[:7341] == radio[4:6] + radio[0x68:0x68 + 7339] else 1)
PY
        check="IMAGE DIFFERS"
      if [[ -e $WORK/FT_BENCH.CSV ]]; then
        cmp -s "$WORK/KANALKIT.CSV" "$WORK/FT_BENCH.CSV" || check="$check, TABLE DIFFERS"
      fi
    elif [[ $transfer == readout && -z $table && -n $radio ]]; then
      # The next upload sends this table back; a second readout must read the same.
      if [[ -e $WORK/FT_BENCH.CSV ]]; then
        cmp -s "$WORK/KANALKIT.CSV" "$WORK/FT_BENCH.CSV" && check="table as read before" ||
          check="TABLE DIFFERS from the one read before"
      else
        check="table of $(($(grep -c . "$WORK/KANALKIT.CSV") - 1)) rows"
      fi
      cp "$WORK/KANALKIT.CSV" "$WORK/FT_BENCH.CSV"
    elif [[ $transfer == readout ]]; then
      cmp -s "$WORK/KANALKIT.CSV" "$WORK/FT_BENCH.CSV" && check="table as in the radio" ||
        check="TABLE DIFFERS"
    elif ((write_all)) || [[ -n $table ]]; then
      # Every row written whole (what the rows do not carry is reset), or a table that may
      # differ from the radio: bytes may change.
      cmp -s "$WORK/after.img" "$WORK/radio.img" && check="radio image unchanged" ||
        check="radio image: $(changed_bytes) bytes changed"
    else
      # Where the radio already held the table, a correct upload leaves every byte as it was.
      cmp -s "$WORK/after.img" "$WORK/radio.img" && check="radio image unchanged" ||
        check="IMAGE CHANGED: $(changed_bytes) bytes"
    fi
    python3 - "$times" "$WORK/rusage" "$floor" "$transfer $mode" "$check" >>"$results" <<'PY'
import statistics, sys
times_path, usage_path, floor, name, check = sys.argv[1:6]
floor = float(floor)
times = [float(line.split()[1]) for line in open(times_path)]
gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
user, system, rss_kib, start, end, code = open(usage_path).read().split()
cpu, wall = float(user) + float(system), float(end) - float(start)
mean = statistics.fmean(gaps)
print(f"{name:15} {len(times):6} {mean:8.2f} {statistics.median(gaps):7.2f} {max(gaps):8.1f}"
      f" {floor:6.2f} {mean / floor:6.3f} {times[-1] - times[0]:7.1f} {wall:7.1f}"
      f" {user:>6}+{system:<6} {100 * cpu / wall:6.2f} {int(rss_kib) / 1024:6.1f}  {check}")
PY
    tail -n 1 "$results"
  done
done

echo
echo "frames: as the simulator received them; spacing in ms from one frame to the next;"
echo "ratio: mean spacing / floor; transfer: first to last frame; run: the kanalkit process from"
echo "start to end; CPU: user+system seconds of kanalkit; core: CPU / run; RSS: peak, MiB"
printf '%-15s %6s %8s %7s %8s %6s %6s %7s %7s %13s %6s %6s  %s\n' run frames mean median max \
  floor ratio "xfer s" "run s" "CPU s" "core%" RSS check
cat "$results"
((fast_available)) || echo "fast mode: unavailable in this kanalkit (the normal mode ran instead)"
