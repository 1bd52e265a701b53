#!/usr/bin/env bash
# Builds the Debian package of a complete build into a scratch folder and checks it: its name,
# its control fields (section, maintainer, the Qt runtime packages as dependencies), its file
# list, that lintian finds no error and no warning and the programs carry the hardening, and
# that the programs run when it is unpacked into a scratch root with dpkg -x.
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
# The upstream version and the packaging's revision.
deb=$scratch/out/kanalkit_${version}-1_${arch}.deb
[[ -f "$deb" ]] || fail "kanalkit_${version}-1_${arch}.deb not built; found: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kanalkit ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$version-1" ]] || fail "Version is $(field Version)"
[[ $(field Section) == hamradio ]] || fail "Section is $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
depends=$(field Depends)
for lib in libqt6widgets6 libqt6serialport6 libqt6gui6 libqt6core6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' >"$scratch/files"
expected=(./usr/bin/kanalkit ./usr/bin/kanalkit-radio-sim ./usr/bin/kanalkit-table
  ./usr/share/applications/kanalkit.desktop
  ./usr/share/man/man1/kanalkit.1.gz ./usr/share/man/man1/kanalkit-radio-sim.1.gz
  ./usr/share/man/man1/kanalkit-table.1.gz
  ./usr/share/doc/kanalkit/copyright ./usr/share/doc/kanalkit/changelog.Debian.gz
  ./usr/share/doc/kanalkit/LIESMICH.txt)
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

# lintian as Debian's archive would run it: any error or warning fails. The hardening it only
# mentions as information counts here as well (a program may well call no checked function,
# so that one stays information).
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps.sh installs it)"
code=0
lintian --info --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || code=$?
if ((code != 0)) || grep -E '^[EW]: |hardening-no-(pie|relro|bindnow|stackprotector)' \
  "$scratch/lintian.log"; then
  cat "$scratch/lintian.log" >&2
  fail "lintian (exit $code)"
fi

root=$scratch/root
dpkg -x "$deb" "$root"
[[ $(zcat "$root/usr/share/doc/kanalkit/changelog.Debian.gz" | head -n 1) == "kanalkit ($version-1) "* ]] ||
  fail "changelog.Debian.gz does not start with this version"
grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$root/usr/share/doc/kanalkit/copyright" || fail "the copyright file is not machine-readable"
# The German guide, readable as it is (UTF-8), and the man page that points to it.
grep -q "^KANALKIT 1.0 - Anleitung" "$root/usr/share/doc/kanalkit/LIESMICH.txt" &&
  iconv -f UTF-8 -t UTF-8 "$root/usr/share/doc/kanalkit/LIESMICH.txt" >/dev/null ||
  fail "LIESMICH.txt is not the German guide in UTF-8"
# The Windows package carries it in Windows-1252: every letter must have a place there.
iconv -f UTF-8 -t WINDOWS-1252 "$root/usr/share/doc/kanalkit/LIESMICH.txt" >/dev/null ||
  fail "LIESMICH.txt has letters Windows-1252 lacks (scripts/package-windows.sh converts it)"
zcat "$root/usr/share/man/man1/kanalkit.1.gz" | grep -q "LIESMICH.txt" ||
  fail "kanalkit(1) does not point to LIESMICH.txt"
"$root/usr/bin/kanalkit-table" --help | grep -q "from-chirp" || fail "kanalkit-table does not run"
"$root/usr/bin/kanalkit-radio-sim" --help | grep -q -- "--link-dir" || fail "the simulator does not run"
if ldd "$root/usr/bin/kanalkit" | grep -q "not found"; then
  fail "kanalkit lacks libraries: $(ldd "$root/usr/bin/kanalkit" | grep "not found")"
fi
echo "deb: $(basename "$deb"), section hamradio, ${#expected[@]} files checked, lintian clean, programs run"
