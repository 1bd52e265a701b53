#!/usr/bin/env bash
# Tests the Windows programs under Wine, headless: packages the cross build
# (scripts/package-windows.sh), unpacks the zip and runs tests/wine/*_wine.sh against it and
# against the Linux build of the same tree (built here if needed), then prints each test's time.
#   scripts/test-wine.sh [WINDOWS_BUILD_DIR [NAME...]]    (default: build-windows, from
#   build-windows.sh; NAME: only tests/wine/NAME_wine.sh, for example installer)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
winbuild=${1:-$root/build-windows}
shift $(($# > 0 ? 1 : 0))
only=("$@")

# tesseract reads the file dialog's German buttons off a screenshot (imagemagick takes it).
packages=(wine xvfb xdotool xclip x11-utils unzip python3 fonts-dejavu-core fonts-liberation evilwm
  imagemagick tesseract-ocr tesseract-ocr-deu)
"$root/scripts/install-packages.sh" "${packages[@]}"

linux=$("$root/scripts/build.sh" kanalkit kanalkit-table kanalkit-radio-sim kanalkit-make-image |
  tail -n 1)
mapfile -t packages < <("$root/scripts/package-windows.sh" "$winbuild")
zip=${packages[0]} setup=${packages[1]}

scratch=$(mktemp -d /tmp/kanalkit-wine-run.XXXXXX)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"
windir=$(echo "$scratch"/kanalkit-*-windows-x64)
export WINEPREFIX=$scratch/prefix WINE_COM1=$scratch/com1
start=$SECONDS
"$root/tests/wine/make_prefix.sh" "$WINEPREFIX" "$WINE_COM1"
echo "wine prefix: $((SECONDS - start)) s"

failed=()
for test in "$root"/tests/wine/*_wine.sh; do
  name=$(basename "$test" .sh)
  if ((${#only[@]})) && [[ " ${only[*]} " != *" ${name%_wine} "* ]]; then continue; fi
  start=$SECONDS
  if bash "$test" "$windir" "$setup" "$linux" "$root/tests/data"; then
    echo "PASS $name: $((SECONDS - start)) s"
  else
    echo "FAIL $name: $((SECONDS - start)) s"
    failed+=("$name")
  fi
done
wineserver -k 2>/dev/null || true
((${#failed[@]} == 0)) || { echo "failed under Wine: ${failed[*]}" >&2; exit 1; }
echo "all Wine tests passed"
