#!/usr/bin/env bash
# Runs wine_serial_test.exe under Wine with the radio simulator's pseudo-terminal as COM1 (in a
# Wine prefix of its own, so that the mapping touches no other test), and prints the spacing of
# the frames the simulator saw in normal mode (measured, not asserted).
#   wine_serial_test.sh SIMULATOR TEST.exe QT_BIN WINEPREFIX
set -euo pipefail
sim=$1 exe=$2 qtbin=$3 prefix=$4
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../scripts/wine-run.sh
work=$(mktemp -d /tmp/kanalkit-wine-serial.XXXXXX)
simpid=""
cleanup() {
  [[ -n $simpid ]] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

head -c 65536 /dev/urandom >"$work/radio.img"
"$sim" --image "$work/radio.img" --save "$work/after.img" --link-dir "$work" --ready-file "$work/ready" \
  --frame-times "$work/times" >"$work/sim.out" 2>&1 &
simpid=$!
for _ in $(seq 100); do [[ -s $work/ready ]] && break; sleep 0.05; done
slave=$(sed -n 's/^slave=//p' "$work/ready")
[[ -n $slave ]] || { echo "the simulator did not start"; cat "$work/sim.out"; exit 1; }

"$run" "$prefix" "$qtbin" cmd /c exit
export WINEPREFIX=$prefix
source "$here/../../scripts/wine-env.sh"
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$slave" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$work/no-such-device" /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 || true

status=0
KANALKIT_SIM_IMAGE=$work/radio.img WINEDEBUG=-all "$run" "$prefix" "$qtbin" "$exe" || status=$?
kill "$simpid"
wait "$simpid" 2>/dev/null || true
simpid=""
grep -q "line: 9600 8N2 flow=none" "$work/sim.out" || { echo "no 9600 8N2 seen"; status=1; }
grep -q "line: 38400 8N2 flow=none" "$work/sim.out" || { echo "no 38400 8N2 seen"; status=1; }
# The first 100 frames are the normal mode's reads at 9600, the next 200 the fast mode's at
# 38400: their spacing (the normal mode's against the 55 ms pause).
awk 'function report(name, n, sum, max, floor) {
       if (n) printf "%s frame spacing: mean %.2f ms, max %.2f ms, mean %.3f x %d ms\n",
                     name, sum / n, max, sum / n / floor, floor }
     NR > 1 && NR <= 100 { d = ($2 - last) * 1000; if (d > nmax) nmax = d; nsum += d; nn++ }
     NR > 101 && NR <= 300 { d = ($2 - last) * 1000; if (d > fmax) fmax = d; fsum += d; fn++ }
     { last = $2 }
     END { report("normal mode", nn, nsum, nmax, 55)
           if (fn) printf "fast mode frame spacing: mean %.2f ms, max %.2f ms\n", fsum / fn, fmax }' \
  "$work/times"
exit $status
