# Shared steps of the end-to-end tests: a private X display, the radio simulator on a
# pseudo-terminal linked as com1 in a fresh working folder, and kanalkit driven by keystrokes.
# Usage in a test: source this file with the kanalkit and simulator paths as $1 and $2 (then the
# test data folder, kanalkit-make-image and kanalkit-table, as CMake gives them).
# Tests run in parallel: each has its own display, folder, link, home and runtime folder, and
# every step waits for what it needs to see instead of sleeping for a guessed time.
set -euo pipefail

KANALKIT=$1
SIM=$2
DATA=${3:-}
MAKE_IMAGE=${4:-}
TABLE_TOOL=${5:-}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kanalkit-e2e.XXXXXX")
PIDS=()
# Whatever Qt or a helper keeps in the home or runtime folder stays inside this test.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache
export XDG_DATA_HOME=$WORK/home/.local/share XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ -n "${KEEP_E2E:-}" ]]; then echo "work folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# start_display: an X server of this test's own. Xvfb takes a free display number itself
# (its lock file decides, so two tests never get the same one) and writes it to fd 3. Without
# -noreset it resets when its last client leaves, and a program started just then (the next
# kanalkit of a test) cannot connect: seen as 1 in 300 connections.
start_display() {
  # A second display of one test must not be taken for the first by its number left in the file.
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  wait_for 30 grep -qx '[0-9][0-9]*' "$WORK/display" ||
    fail "no X display could be started: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$(cat "$WORK/display")"
  wait_for 10 xdpyinfo || fail "X display $DISPLAY does not answer"
}

# start_sim OPTIONS...: the simulator with its link com1 in $WORK.
start_sim() {
  rm -f "$WORK/sim.ready"
  "$SIM" --link-dir "$WORK" --link-name com1 --ready-file "$WORK/sim.ready" "$@" \
    >"$WORK/sim.out" 2>&1 &
  SIM_PID=$!
  PIDS+=($SIM_PID)
  wait_for 10 test -e "$WORK/sim.ready" || fail "simulator did not start: $(cat "$WORK/sim.out")"
}

stop_sim() {
  kill -TERM "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
}

# start_kanalkit [OPTION...]: in $WORK, with the given settings file (or none).
start_kanalkit() {
  (cd "$WORK" && exec "$KANALKIT" "$@") >"$WORK/kanalkit.out" 2>&1 &
  KANALKIT_PID=$!
  PIDS+=($KANALKIT_PID)
  wait_for 30 xdotool search --onlyvisible --name "KANALKIT.EXE" ||
    fail "the main window did not appear: $(cat "$WORK/kanalkit.out")"
  WINDOW=$(xdotool search --onlyvisible --name "KANALKIT.EXE" | head -n 1)
  focus "$WINDOW"
}

# focus WINDOW: gives the window the keyboard and waits until the server says it has it. Keys
# sent after that reach the program in order, even while it is busy: it takes them from its
# queue when it is ready (menus that open on a key take the next key themselves).
focus() {
  local window=$1
  wait_for 10 has_focus "$window" || fail "window $window did not get the keyboard"
}
has_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  [[ "$(xdotool getwindowfocus)" == "$1" ]]
}

keys() { xdotool key --clearmodifiers --delay 50 "$@"; }  # keys KEY...: to the focused window

type_text() { xdotool type --delay 30 "$1"; }

# choose_file PATH: waits for the file dialog, types PATH into it and accepts.
choose_file() {
  wait_for 30 xdotool search --onlyvisible --name '^Fileselect$' || fail "no file dialog"
  focus "$(xdotool search --onlyvisible --name '^Fileselect$' | head -n 1)"
  type_text "$1"
  keys Return
}

# wait_exit SECONDS [CODE]: waits for kanalkit to end; fails unless its exit code is CODE (0).
wait_exit() {
  local want=${2:-0}
  local deadline=$((SECONDS + $1))
  while kill -0 "$KANALKIT_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "kanalkit did not end within $1 s"
    sleep 0.2
  done
  local code=0
  wait "$KANALKIT_PID" || code=$?
  [[ $code -eq $want ]] || fail "kanalkit ended with exit code $code, expected $want"
}

# box_seen SECONDS: waits for a message box of kanalkit and keeps its window id in box.id.
box_seen() {
  local deadline=$((SECONDS + $1)) box=""
  while [[ -z "$box" ]]; do
    ((SECONDS < deadline)) || fail "no message box within $1 s"
    kill -0 "$KANALKIT_PID" 2>/dev/null || fail "kanalkit ended without a message box"
    box=$(xdotool search --onlyvisible --name '^KANALKIT$' 2>/dev/null | head -n 1 || true)
    [[ -n "$box" ]] || sleep 0.1
  done
  echo "$box" >"$WORK/box.id"
}

# message_text SECONDS: waits for a message box of kanalkit, prints its title and text as the
# box itself copies them (Ctrl+C), and leaves the box open. Runs in a command substitution, so
# what the next steps need is kept in files.
message_text() {
  local deadline=$((SECONDS + $1)) box text=""
  box_seen "$1"
  box=$(cat "$WORK/box.id")
  # A mark in the clipboard first, so that what an earlier box copied is never taken for this
  # box's text (xclip keeps serving it in the background until the box takes the clipboard).
  local mark="kanalkit-e2e: nothing copied yet"
  printf '%s' "$mark" | xclip -selection clipboard -i >/dev/null 2>&1
  focus "$box"
  xdotool key --clearmodifiers ctrl+c
  until text=$(xclip -o -selection clipboard 2>/dev/null) && [[ -n "$text" && "$text" != "$mark" ]]; do
    ((SECONDS < deadline + 10)) || fail "the message box gave no text"
    sleep 0.1
  done
  printf '%s\n' "$text"
}

# answer_message: presses the default button of the box message_text saw, and waits until
# the box is gone.
answer_message() {
  local box
  box=$(cat "$WORK/box.id")
  focus "$box"
  xdotool key --clearmodifiers Return
  wait_for 30 box_gone "$box" || fail "the message box stayed open"
}
box_gone() { ! xdotool search --onlyvisible --name '^KANALKIT$' | grep -qx "$1"; }

# readout_of TABLE: what a complete readout writes of a radio made from TABLE, whose rows are
# the first channels in order: those rows, then the rows of the empty channels up to 210.
readout_of() {
  python3 - "$1" <<'PY'
import sys
lines = [l for l in open(sys.argv[1], "rb").read().split(b"\r\n") if l]
rows = len(lines) - 1
out = lines + [(b"M" if n <= 200 else b"P") + b"; ;%03d;   ;        ;        ;   ;        ; " % n
               for n in range(rows + 1, 211)]
sys.stdout.buffer.write(b"\r\n".join(out) + b"\r\n")
PY
}

# two_channel_radio: $WORK/radio.img holds two channels (channels.csv, the table it is made
# from), and $WORK/expected.csv is what a complete readout of it writes.
two_channel_radio() {
  printf 'm;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM ;14550000;        ;   ;ANRUF 2M;*\r\nM; ;002;USB; 1420000;        ;   ;DX      ; \r\n' \
    >"$WORK/channels.csv"
  "$MAKE_IMAGE" "$WORK/channels.csv" "$WORK/radio.img"
  readout_of "$WORK/channels.csv" >"$WORK/expected.csv"
}

# no_answer_box NAME: waits for message 798's box, answers it and waits for exit code 1; BOX
# holds the box's text.
no_answer_box() {
  BOX=$(message_text 30)
  grep -q "798 Kein Empfang an COM1" <<<"$BOX" || fail "$1: box: $BOX"
  answer_message
  wait_exit 30 1
}

# judge_faulted_readout NAME: after a readout of two_channel_radio's image on a faulty line
# (transfer_end has set ENDED): it must have completed with exactly the radio's table, or have
# stopped with message 798 keeping only whole rows that are the radio's. Prints what happened;
# appends NAME to the caller's array failed when neither holds.
judge_faulted_readout() {
  local rows
  if [[ $ENDED == done ]]; then
    if cmp -s "$WORK/KANALKIT.CSV" "$WORK/expected.csv"; then
      echo "$1: completed, the table as in the radio"
      return
    fi
    diff <(tr -d '\r' <"$WORK/KANALKIT.CSV") <(tr -d '\r' <"$WORK/expected.csv") | head -6 || true
  else
    rows=$(wc -c <"$WORK/KANALKIT.CSV")
    if cmp -s "$WORK/KANALKIT.CSV" <(head -c "$rows" "$WORK/expected.csv") &&
      [[ "$(tail -c 2 "$WORK/KANALKIT.CSV" | od -An -c | tr -d ' ')" == '\r\n' ]]; then
      echo "$1: 798 box, $(($(wc -l <"$WORK/KANALKIT.CSV") - 1)) rows kept, all as in the radio"
      return
    fi
    echo "$1: after the 798 box the table holds a row that is not the radio's"
  fi
  failed+=("$1")
}

# finished SECONDS: waits for the box that says what a transfer did, answers it and prints
# its text (the line that begins with "Fertig: "). READ_BOX and ANSWER_BOX name other ways to
# read and answer the box (the Wine tests' own).
finished() {
  local text
  text=$("${READ_BOX:-message_text}" "$1")
  grep -q '^Fertig: ' <<<"$text" || fail "no box with what was done: $text"
  "${ANSWER_BOX:-answer_message}"
  grep '^Fertig: ' <<<"$text"
}

# transfer_end SECONDS: answers the box at the end of a transfer that may finish or stop;
# ENDED=done after the box that says what was done (exit code 0), ENDED=stopped after message
# 798 (exit code 1).
transfer_end() {
  local text
  text=$(message_text "$1")
  answer_message
  if grep -q '^Fertig: ' <<<"$text"; then
    wait_exit 30 0
    ENDED=done
  elif grep -q '^798 Kein Empfang an ' <<<"$text"; then
    wait_exit 30 1
    ENDED=stopped
  else
    fail "neither finished nor stopped: $text"
  fi
}

settings() {  # settings PORT SPEED: a settings file, so that no disclaimer is asked
  printf 'KANALKIT.INI\r\nCOM:%s\r\nCAT:%s\r\n' "$1" "$2" >"$WORK/KANALKIT.INI"
}

# channel_memory_alike BEFORE AFTER: the same channels in use with the same records, and no byte
# outside channel memory changed (an emptied channel's record bytes may differ; a slot written
# in between stays marked filled). Prints what differs.
channel_memory_alike() {
  python3 - "$@" <<'PY'
import sys
before, after = (open(p, "rb").read() for p in sys.argv[1:3])
bad = []
for n in range(1, 211):
    q, b = (n - 1) // 8, (n - 1) % 8
    used = (before[1295 + q] >> b) & 1
    if (after[1295 + q] >> b) & 1 != used:
        bad.append(f"channel {n}: map bit")
    at = 1320 + 28 * n + 1
    if used and after[at:at + 28] != before[at:at + 28]:
        bad.append(f"channel {n}: {after[at:at + 28].hex()} for {before[at:at + 28].hex()}")
    if (before[1322 + q] >> b) & 1 and not (after[1322 + q] >> b) & 1:
        bad.append(f"channel {n}: no longer marked filled")
if after[1321] & 0xFC != before[1321] & 0xFC or after[1348] & 0xFC != before[1348] & 0xFC:
    bad.append("unused bits of a map's last byte changed")
records = range(1349, 1349 + 28 * 210)
outside = [a for a in range(65536) if after[a] != before[a]
           and not (1295 <= a <= 1348 or a in records)]
if outside:
    bad.append(f"{len(outside)} bytes outside channel memory changed, first at {outside[0]}")
print("\n".join(bad[:20]))
sys.exit(1 if bad else 0)
PY
}
