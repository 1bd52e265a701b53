#!/usr/bin/env bash
# Makes the Windows packages from a cross build (scripts/build-windows.sh):
#   kanalkit-VERSION-windows-x64.zip   portable: a folder with both programs, the Qt and MinGW
#                                      DLLs they load, the windows platform plugin, the vista
#                                      style, Qt's German texts, LIESMICH.txt, LICENSE.txt (the
#                                      GPL-3) and THIRD-PARTY-NOTICES.txt (the libraries' licences
#                                      and where their sources are)
#   kanalkit-VERSION-setup.exe         the NSIS installer of the same files
#   scripts/package-windows.sh [BUILD_DIR [OUT_DIR]]    (defaults: build-windows, BUILD_DIR/dist)
# Installs nsis and zip when missing. Prints the two package paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
out=${2:-$build/dist}

# The last four: the Debian copyright files of the sources the shipped DLLs were built from.
"$root/scripts/install-packages.sh" nsis zip binutils-mingw-w64-x86-64 \
  libqt6core6 qt6-translations-l10n gcc-mingw-w64-base mingw-w64-x86-64-dev

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
# Qt6_DIR is PREFIX/lib/cmake/Qt6.
qt=$(cd "$(cache_value Qt6_DIR)/../../.." && pwd)
[[ -n $version && -f $qt/bin/Qt6Core.dll ]] || { echo "no Windows build with Qt in $build" >&2; exit 1; }
for exe in kanalkit.exe tools/kanalkit-table/kanalkit-table.exe; do
  [[ -f $build/$exe ]] || { echo "$build/$exe is missing: build it first" >&2; exit 1; }
done

name=kanalkit-$version-windows-x64
stage=$out/$name
rm -rf "$stage"
# Each program with the Qt and MinGW DLLs it and the plugins import, the windows platform plugin,
# the vista style and Qt's German texts (Qt takes the exe's folder as its prefix when
# Qt6Core.dll lies beside it, so translations/ is found there): the deploy step of the Qt build
# kit, the same one the tarball carries.
for exe in kanalkit.exe tools/kanalkit-table/kanalkit-table.exe; do
  "$root/scripts/qt-mingw/deploy-qt-mingw.sh" "$qt" "$build/$exe" "$stage" >/dev/null
done
# Windows-1252 and CR LF, which every Windows editor shows right.
sed 's/$/\r/' "$root/packaging/LIESMICH.txt" | iconv -f UTF-8 -t WINDOWS-1252 \
  >"$stage/LIESMICH.txt"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
# The licences of Qt and the MinGW runtime, as those licences ask: what is shipped, where its
# source is, and the texts, among them Debian's copyright files of exactly the sources the DLLs
# were built from (their authors' notices for every bundled library). UTF-8 with a byte-order
# mark, which Notepad reads as UTF-8: the names in those files go beyond Windows-1252.
notices=(/usr/share/common-licenses/LGPL-3 /usr/share/doc/libqt6core6/copyright
  /usr/share/doc/qt6-translations-l10n/copyright /usr/share/doc/gcc-mingw-w64-base/copyright
  /usr/share/doc/mingw-w64-x86-64-dev/copyright)
{
  printf '\xEF\xBB\xBF'
  sed "s/@VERSION@/$version/" "$root/packaging/windows/THIRD-PARTY-NOTICES.txt"
  for text in "${notices[@]}"; do
    [[ -f $text ]] || { echo "$text is missing" >&2; exit 1; }
    printf '\n\n%s\n%s\n\n' "==== $text" "$(sed 's/./=/g' <<<"==== $text")"
    cat "$text"
  done
} | sed 's/$/\r/' >"$stage/THIRD-PARTY-NOTICES.txt"

# The same files in a zip (fixed times, so that two packagings of one build are alike).
find "$stage" -exec touch -h -d "@$(stat -c %Y "$build/kanalkit.exe")" {} +
rm -f "$out/$name.zip"
(cd "$out" && find "$name" -print | LC_ALL=C sort | zip -q -X -@ "$name.zip")

# The installer's file list: one line per file to install, one per file and folder to remove.
files=$build/installer-files.nsh
{
  echo '!macro InstallFiles'
  (cd "$stage" && find . -type d ! -name . | LC_ALL=C sort) | while read -r d; do
    d=${d#./}
    echo "  CreateDirectory \"\$INSTDIR\\${d//\//\\}\""
  done
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    dir=$(dirname "$f")
    target='$INSTDIR'
    [[ $dir != . ]] && target="\$INSTDIR\\${dir//\//\\}"
    echo "  SetOutPath \"$target\""
    echo "  File \"${stage}/${f}\""
  done
  echo '!macroend'
  echo '!macro UninstallFiles'
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  (cd "$stage" && find . -type d ! -name . | LC_ALL=C sort -r) | while read -r d; do
    d=${d#./}
    echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
  echo '!macroend'
} >"$files"

setup=$out/kanalkit-$version-setup.exe
icon=$build/icons/kanalkit.ico
icon_flag=()
[[ -f $icon ]] && icon_flag=(-DICON="$icon")
# The Apps entry names a web address only where the project has one.
website=$(cache_value KANALKIT_WEB_ADDRESS)
website_flag=()
[[ -n $website ]] && website_flag=(-DWEBSITE="$website")
makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DFILES="$files" -DOUTFILE="$setup" \
  -DLICENSE="$stage/LICENSE.txt" "${website_flag[@]}" \
  "${icon_flag[@]}" "$root/packaging/windows/kanalkit.nsi" >&2
echo "$out/$name.zip"
echo "$setup"
