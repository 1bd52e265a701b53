#!/usr/bin/env bash
# The fast mode against the normal one through the simulator: a readout gives the same table
# with 16 reads where the normal mode needs 28, and an upload leaves the same radio image.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"

"$MAKE_IMAGE" "$DATA/e2e_channels.csv" "$WORK/radio.img"
python3 -c "import random,sys; r=random.Random(857); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(65536)))" \
  >"$WORK/before.img"
cp "$DATA/e2e_channels.csv" "$WORK/FT_E2E.CSV"
start_display
settings 1 38400

for mode in normal fast; do
  args=()
  [[ $mode == fast ]] && args=(--fast)
  start_sim --image "$WORK/radio.img" --log "$WORK/read-$mode.log"
  start_kanalkit "${args[@]}"
  keys alt+d v
  finished 120 >/dev/null
  wait_exit 30
  stop_sim
  mv "$WORK/KANALKIT.CSV" "$WORK/table-$mode.csv"
  rm -f "$WORK/KANALKIT.BAK"

  start_sim --image "$WORK/before.img" --save "$WORK/after-$mode.img"
  start_kanalkit "${args[@]}"
  keys alt+d z
  choose_file "$WORK/FT_E2E.CSV"
  finished 200 >/dev/null
  wait_exit 30
  stop_sim
done

cmp "$WORK/table-normal.csv" "$WORK/table-fast.csv" || fail "the fast readout's table differs"
cmp "$WORK/table-fast.csv" "$DATA/e2e_channels.csv" || fail "the fast readout's table is not the radio's"
cmp "$WORK/after-normal.img" "$WORK/after-fast.img" || fail "the fast upload left another image"
normal=$(grep -c '^frame ' "$WORK/read-normal.log")
fast=$(grep -c '^frame ' "$WORK/read-fast.log")
# Normal: 28 reads of the map, 29 a record; fast: 30 each (every pair twice, two checks).
((fast == 30 + (normal - 28) / 29 * 30)) || fail "fast readout: $fast frames against $normal"
echo "fast mode: same table ($fast frames against $normal), same image after the upload"
