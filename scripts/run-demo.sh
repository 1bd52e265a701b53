#!/usr/bin/env bash
# Installs what is missing, builds and starts kanalkit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
dir=$("$root/scripts/build.sh" | tail -n 1)
mkdir -p "$root/demo"
cd "$root/demo"
exec "$dir/kanalkit"
