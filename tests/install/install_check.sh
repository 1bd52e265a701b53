#!/usr/bin/env bash
# Installs a build into a fresh temporary prefix and checks that every file a desktop needs is
# where it belongs: the three programs, the menu entry, the icon in each theme size, the man pages
# (each naming every option its program's --help names).
#   install_check.sh BUILD_DIR [CMAKE]
set -euo pipefail
build=$1
cmake=${2:-cmake}
prefix=$(mktemp -d /tmp/kanalkit-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  fail "cmake --install failed"
}
rm -f "$prefix.log"

for exe in kanalkit kanalkit-radio-sim kanalkit-table; do
  [[ -x "$prefix/bin/$exe" ]] || fail "bin/$exe missing or not executable"
done
"$prefix/bin/kanalkit-radio-sim" --help | grep -q -- "--link-dir" ||
  fail "the installed simulator does not run"
"$prefix/bin/kanalkit-table" --help | grep -q "from-chirp" || fail "the installed kanalkit-table does not run"

desktop=$prefix/share/applications/kanalkit.desktop
[[ -f "$desktop" ]] || fail "share/applications/kanalkit.desktop missing"
for line in "Type=Application" "Exec=kanalkit" "Icon=kanalkit" "Terminal=false"; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
grep -Eq '^Categories=(.*;)?HamRadio;' "$desktop" || fail "the desktop entry is not in HamRadio"
grep -qx "Actions=fast;demo;" "$desktop" || fail "the desktop entry lacks the fast and demo actions"
# action_exec GROUP: the group's command line as a desktop starts it, one argument a line.
action_exec() {
  python3 - "$desktop" "$1" <<'PY'
import re, shlex, sys
group, exec_line = None, None
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    if line.startswith("["):
        group = line.strip("[]")
    elif group == sys.argv[2] and line.startswith("Exec="):
        exec_line = line[5:]
# The string value's escapes first, then the command line's quoting.
value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m[1], m[1]), exec_line)
print("\n".join(shlex.split(value)))
PY
}
[[ $(action_exec "Desktop Action fast") == $'kanalkit\n--fast' ]] ||
  fail "the fast action runs $(action_exec "Desktop Action fast")"
# The demo action, run with a stand-in kanalkit: the demo starts in a folder of its own in the
# home folder, never in the home folder where the real tables are.
mkdir -p "$prefix/home" "$prefix/stand-in"
printf '#!/bin/sh\necho "$PWD $*"\n' >"$prefix/stand-in/kanalkit"
chmod +x "$prefix/stand-in/kanalkit"
mapfile -t demo < <(action_exec "Desktop Action demo")
ran=$(cd / && HOME=$prefix/home PATH=$prefix/stand-in:$PATH "${demo[@]}")
[[ $ran == "$prefix/home/KANALKIT-Demo --demo" ]] || fail "the demo action ran: $ran"

# The PNG header holds width and height as big-endian numbers at bytes 16 to 23.
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kanalkit.png
  [[ -f "$icon" ]] || fail "icon ${size}x${size} missing"
  read -r -a wh <<<"$(od -An -tu1 -j16 -N8 "$icon")"
  width=$(((wh[0] << 24) | (wh[1] << 16) | (wh[2] << 8) | wh[3]))
  height=$(((wh[4] << 24) | (wh[5] << 16) | (wh[6] << 8) | wh[7]))
  [[ $width -eq $size && $height -eq $size ]] || fail "icon ${size}x${size} is ${width}x${height}"
done

for page in kanalkit kanalkit-radio-sim kanalkit-table; do
  man=$prefix/share/man/man1/$page.1.gz
  [[ -f "$man" ]] || fail "share/man/man1/$page.1.gz missing"
  zcat "$man" | grep -q '^\.TH ' || fail "$page.1.gz has no .TH line"
  # Options as the page writes them: every "-" escaped.
  options=$(zcat "$man" | grep -o -- '\\-\\-[a-z][a-z\\-]*' | sed 's/\\-/-/g' | sort -u)
  for option in $(env -u DISPLAY "$prefix/bin/$page" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qx -- "$option" <<<"$options" || fail "$page.1 does not describe $option"
  done
done
echo "install: programs, menu entry and its actions, 6 icon sizes and 3 man pages in place"
