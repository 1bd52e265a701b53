#!/usr/bin/env bash
# Runs wine_termination_test.exe under Wine on a display of its own (Xvfb) and on a terminal of
# its own (script), so that Wine gives it a console whose Ctrl+C it can send; in the build's
# Wine prefix. The terminal's output is Wine's console drawing: the result is read from the
# test's XML report instead.
#   wine_termination_test.sh TEST.exe QT_BIN WINEPREFIX
set -euo pipefail
exe=$1 qtbin=$2 prefix=$3
run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run.sh
report=$(mktemp /tmp/kanalkit-wine-termination.XXXXXX.xml)
trap 'rm -f "$report"' EXIT
# A Windows path: GoogleTest takes one without a drive as relative to the working folder.
winreport="Z:${report//\//\\}"
status=0
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  script -qec "$(printf '%q ' "$run" "$prefix" "$qtbin" "$exe" "--gtest_output=xml:$winreport")" \
  /dev/null >/dev/null 2>&1 || status=$?
grep -o '<testcase name="[^"]*"[^>]*' "$report" | sed 's/<testcase name="\([^"]*\)".*result="\([^"]*\)".*/\1: \2/' || true
grep -A3 '<failure' "$report" || true
grep -A1 '<skipped' "$report" || true
[[ -s $report ]] || { echo "no report"; exit 1; }
exit $status
