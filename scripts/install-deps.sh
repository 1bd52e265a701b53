#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing KANALKIT need, when missing.
# chirp: the independent judge of the radio's memory in the tests (its FT-857 driver, run by the
# system Python /usr/bin/python3).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config dpkg-dev
  qt6-base-dev qt6-serialport-dev qt6-translations-l10n libgl-dev libgtest-dev
  xvfb xauth xdotool xclip x11-utils imagemagick fonts-dejavu-core python3 lintian
  chirp)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
