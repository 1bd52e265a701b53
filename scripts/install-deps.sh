#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing KANALKIT need, when missing.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config dpkg-dev
  qt6-base-dev qt6-serialport-dev qt6-translations-l10n libgl-dev libgtest-dev
  xvfb xauth xdotool xclip x11-utils imagemagick fonts-dejavu-core python3 lintian)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
