#!/usr/bin/env bash
# The settings every Wine prefix of ours gets, for the prefix in WINEPREFIX (already booted):
# the fonts Qt asks Windows for ("MS Shell Dlg 2", "Segoe UI", "Courier New") mapped to DejaVu
# Sans and Liberation Mono, which Debian has (Wine would fall back to a serif font). The menu
# builder is switched off by scripts/wine-env.sh, which every Wine run of ours sources.
set -euo pipefail
fonts='HKCU\Software\Wine\Fonts\Replacements'
for ui in 'MS Shell Dlg' 'MS Shell Dlg 2' 'Segoe UI'; do
  wine reg add "$fonts" /v "$ui" /d 'DejaVu Sans' /f >/dev/null 2>&1
done
wine reg add "$fonts" /v 'Courier New' /d 'Liberation Mono' /f >/dev/null 2>&1
