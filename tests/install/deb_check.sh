#!/usr/bin/env bash
# Builds the Debian package of a complete build into a scratch folder and checks it: its name,
# its control fields (section, maintainer, the Qt runtime packages as dependencies), its file
# list, and that the programs run when it is unpacked into a scratch root with dpkg -x.
#   deb_check.sh BUILD_DIR CPACK VERSION
set -euo pipefail
build=$1
cpack=$2
version=$3
scratch=$(mktemp -d /tmp/kanalkit-deb.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
}
arch=$(dpkg --print-architecture)
deb=$scratch/out/kanalkit_${version}_${arch}.deb
[[ -f "$deb" ]] || fail "kanalkit_${version}_${arch}.deb not built; found: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kanalkit ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version is $(field Version)"
[[ $(field Section) == hamradio ]] || fail "Section is $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
depends=$(field Depends)
for lib in libqt6widgets6 libqt6serialport6 libqt6gui6 libqt6core6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$scratch/files"
expected=(./usr/bin/kanalkit ./usr/bin/kanalkit-radio-sim ./usr/bin/kanalkit-table
  ./usr/share/applications/kanalkit.desktop
  ./usr/share/man/man1/kanalkit.1 ./usr/share/man/man1/kanalkit-radio-sim.1
  ./usr/share/man/man1/kanalkit-table.1)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/kanalkit.png")
done
for file in "${expected[@]}"; do
  grep -qx -- "$file" "$scratch/files" || fail "the package lacks $file"
done
# Nothing of the build or the tests slips in.
if grep -v -e '^\./usr/bin/kanalkit' -e '^\./usr/share/' -e '/$' "$scratch/files" | grep -q .; then
  fail "unexpected files: $(grep -v -e '^\./usr/bin/kanalkit' -e '^\./usr/share/' -e '/$' "$scratch/files")"
fi

root=$scratch/root
dpkg -x "$deb" "$root"
"$root/usr/bin/kanalkit-table" --help | grep -q "from-chirp" || fail "kanalkit-table does not run"
"$root/usr/bin/kanalkit-radio-sim" --help | grep -q -- "--link-dir" || fail "the simulator does not run"
if ldd "$root/usr/bin/kanalkit" | grep -q "not found"; then
  fail "kanalkit lacks libraries: $(ldd "$root/usr/bin/kanalkit" | grep "not found")"
fi
echo "deb: $(basename "$deb"), section hamradio, ${#expected[@]} files checked, programs run"
