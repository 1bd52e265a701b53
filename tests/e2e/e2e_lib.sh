# Shared steps of the end-to-end tests: a private X display, the radio simulator on a
# pseudo-terminal linked as com1 in a fresh working folder, and kanalkit driven by keystrokes.
# Usage in a test: source this file with the kanalkit and simulator paths as $1 and $2.
set -euo pipefail

KANALKIT=$1
SIM=$2
DATA=${3:-}
MAKE_IMAGE=${4:-}
WORK=$(mktemp -d /tmp/kanalkit-e2e.XXXXXX)
PIDS=()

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

start_display() {
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    PIDS+=($!)
    export DISPLAY=":$n"
    if wait_for 10 xdpyinfo; then return 0; fi
  done
  fail "no X display could be started"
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
  wait_for 20 xdotool search --name "KANALKIT.EXE" || fail "the main window did not appear"
  WINDOW=$(xdotool search --name "KANALKIT.EXE" | head -n 1)
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
  sleep 0.5
}

keys() {  # keys KEY...: key strokes to the focused window, a little apart
  local k
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.3
  done
}

type_text() { xdotool type --delay 30 "$1"; }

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

# message_text SECONDS: waits for a message box of kanalkit, prints its title and text as the
# box itself copies them (Ctrl+C), and leaves the box open.
message_text() {
  local deadline=$((SECONDS + $1)) box=""
  while [[ -z "$box" ]]; do
    ((SECONDS < deadline)) || fail "no message box within $1 s"
    kill -0 "$KANALKIT_PID" 2>/dev/null || fail "kanalkit ended without a message box"
    box=$(xdotool search --onlyvisible --name '^KANALKIT$' 2>/dev/null | head -n 1 || true)
    sleep 0.2
  done
  xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
  sleep 0.3
  xdotool key --clearmodifiers ctrl+c
  sleep 0.3
  xclip -o -selection clipboard || fail "the message box gave no text"
}

# answer_message: presses the default button of the open message box.
answer_message() {
  xdotool key --clearmodifiers Return
  sleep 0.3
}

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

settings() {  # settings PORT SPEED: a settings file, so that no disclaimer is asked
  printf 'KANALKIT.INI\r\nCOM:%s\r\nCAT:%s\r\n' "$1" "$2" >"$WORK/KANALKIT.INI"
}

# box_or_exit SECONDS: waits until kanalkit shows a message box or ends; prints "box" or "exit".
box_or_exit() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$KANALKIT_PID" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "kanalkit neither ended nor showed a box within $1 s"
    if xdotool search --onlyvisible --name '^KANALKIT$' >/dev/null 2>&1; then
      echo box
      return
    fi
    sleep 0.2
  done
  echo exit
}
