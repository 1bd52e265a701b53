#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS on a copy of its seed corpus.
#   scripts/fuzz.sh SECONDS
# Prints per target the inputs tried and the findings; fails when any target finds something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS}

"$root/scripts/install-deps.sh" --fuzz
dir=$("$root/scripts/build.sh" --fuzz | tail -n 1)

work=$(mktemp -d /tmp/kanalkit-fuzz-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
summary=()
for corpus in "$root"/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  binary="$dir/fuzz/fuzz_$target"
  [[ -x "$binary" ]] || { echo "missing fuzz target $binary" >&2; exit 1; }
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  cp "$corpus"/* "$work/$target/corpus/"
  # The upload's inputs are tables: room for all 210 rows (about 9.7 kB) and more.
  flags=()
  [[ $target == upload ]] && flags=(-max_len=12288)
  # The readout's: ten bytes of faults, the map and up to 210 records of 28 bytes.
  [[ $target == readout ]] && flags=(-max_len=6144)
  # CHIRP images: either length and a trailer.
  [[ $target == chirp_image ]] && flags=(-max_len=8192)
  # An image restore's: the channel memory, 5934 bytes, and the radio's maps.
  [[ $target == image_restore ]] && flags=(-max_len=6144)
  code=0
  # -timeout catches a hang in one input; the whole run is bounded by -max_total_time. The paths
  # are absolute: the targets work in a folder of their own.
  "$binary" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 "${flags[@]}" \
    -artifact_prefix="$work/$target/findings/" "$work/$target/corpus" \
    >"$work/$target/log" 2>&1 || code=$?
  inputs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target/log" | grep -o '[0-9]*$' || true)
  findings=$(find "$work/$target/findings" -type f | wc -l)
  if ((code != 0 || findings > 0)); then
    failed=1
    ((findings > 0)) || findings=1
    echo "=== $target: finding (exit code $code) ===" >&2
    grep -E 'VIOLATION|ERROR|SUMMARY|Test unit written' "$work/$target/log" >&2 || tail -n 30 "$work/$target/log" >&2
    for f in "$work/$target/findings"/*; do
      [[ -f "$f" ]] || continue
      mkdir -p "$root/build-fuzz/findings/$target"
      cp "$f" "$root/build-fuzz/findings/$target/"
      echo "kept: $root/build-fuzz/findings/$target/$(basename "$f")" >&2
    done
  fi
  summary+=("$(printf '%-14s inputs tried: %-10s findings: %s' "$target" "${inputs:-?}" "$findings")")
done

echo "fuzzing, $seconds s per target:"
printf '  %s\n' "${summary[@]}"
exit $failed
