#!/usr/bin/env bash
# The real binary's command line, with no display at all: --help and --version print and end
# with status 0 before any window opens; an unknown option says so on stderr and ends with 2.
set -euo pipefail
KANALKIT=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

run() {  # run ARG...: kanalkit without a display; sets OUT, ERR and CODE
  local err
  err=$(mktemp)
  CODE=0
  OUT=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$KANALKIT" "$@" 2>"$err") || CODE=$?
  ERR=$(cat "$err")
  rm -f "$err"
}

run --help
[[ $CODE -eq 0 ]] || fail "--help ended with $CODE: $ERR"
for part in "Aufruf: kanalkit [--fast]" "Speicherkanäle" "KANALKIT.CSV" "--fast" "--demo" "--version"; do
  grep -qF -- "$part" <<<"$OUT" || fail "--help does not mention $part"
done

run --version
[[ $CODE -eq 0 ]] || fail "--version ended with $CODE: $ERR"
[[ $OUT =~ ^kanalkit\ [0-9]+\.[0-9]+$ ]] || fail "--version printed: $OUT"

run --fsat
[[ $CODE -eq 2 ]] || fail "an unknown option ended with $CODE"
[[ -z $OUT ]] || fail "an unknown option printed to stdout: $OUT"
grep -qF 'unbekannte Option "--fsat"' <<<"$ERR" || fail "stderr was: $ERR"
echo "command line: help, version and an unknown option as expected"
