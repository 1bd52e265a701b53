#!/usr/bin/env bash
# Cross-builds the Windows programs (kanalkit.exe, kanalkit-table.exe, 64-bit, Windows 10 and
# later) with Debian's MinGW-w64 and a prebuilt Qt 6.4.2 for MinGW, into ./build-windows.
# Installs the Debian packages it needs when missing; never builds Qt itself unless asked.
#   scripts/build-windows.sh [--make-qt] [--tests] [TARGET...]
#     --make-qt  no Qt tarball at $KANALKIT_QT_MINGW: use the one made in the cache, making it
#                first with scripts/qt-mingw/build-qt-mingw.sh (about 11 minutes on 2 cores)
#     --tests    build everything and run the unit tests under Wine (headless)
#   Without targets it builds kanalkit.exe and kanalkit-table.exe.
# The Qt tarball qt6.4.2-mingw64.tar.xz is taken from KANALKIT_QT_MINGW, the tarball or the
# folder holding it, by default ../shared/qt-mingw/ beside the checkout (where CI has it). It is
# unpacked once into $KANALKIT_CACHE (default ~/.cache/kanalkit). Prints the build folder as its
# last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${KANALKIT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kanalkit}
tarname=qt6.4.2-mingw64.tar.xz

make_qt=false run_tests=false
targets=()
for argument in "$@"; do
  case $argument in
    --make-qt) make_qt=true ;;
    --tests) run_tests=true ;;
    -*) sed -n '2,14p' "$0" >&2; exit 2 ;;
    *) targets+=("$argument") ;;
  esac
done

packages=(cmake ninja-build xz-utils g++-mingw-w64-x86-64-posix googletest
  qt6-base-dev-tools qt6-tools-dev-tools wine wine64 xvfb xauth fonts-dejavu-core fonts-liberation)
"$root/scripts/install-packages.sh" "${packages[@]}"

# The tarball named by KANALKIT_QT_MINGW (set or default); empty when it is not there.
qt_source=${KANALKIT_QT_MINGW:-$root/../shared/qt-mingw}
tarball=$qt_source
[[ -d $tarball ]] && tarball=$tarball/$tarname
[[ -f $tarball ]] || tarball=""
if [[ -z $tarball ]] && $make_qt; then
  tarball=$cache/$tarname
  if [[ ! -f $tarball ]]; then
    mkdir -p "$cache"
    "$root/scripts/qt-mingw/build-qt-mingw.sh" "$cache/qt-work" "$tarball" >&2
  fi
fi
if [[ -z $tarball ]]; then
  cat >&2 <<MSG
No Qt for MinGW ($tarname) at $qt_source. Either
  - set KANALKIT_QT_MINGW to the tarball (or the folder holding it), or
  - run  scripts/build-windows.sh --make-qt  to use the one made in $cache, making it
    there first from Debian's qt6-base source and Qt SerialPort 6.4.2
    (scripts/qt-mingw/build-qt-mingw.sh; about 11 minutes on 2 cores, needs root for apt and
    the network).
MSG
  exit 1
fi

# Unpacked once per tarball: a stamp holds the tarball's size and time.
qt=$cache/qt6.4.2-mingw64
stamp="$(stat -c '%s %Y' "$tarball")"
if [[ ! -f $qt/.unpacked || $(cat "$qt/.unpacked") != "$stamp" ]]; then
  echo "Unpacking $tarball into $cache" >&2
  rm -rf "$qt"
  mkdir -p "$cache"
  tar -xJf "$tarball" -C "$cache"
  echo "$stamp" >"$qt/.unpacked"
  rm -rf "$root/build-windows/CMakeCache.txt" "$root/build-windows/CMakeFiles"
fi

dir=$root/build-windows
# The serial tests under Wine talk to the simulator of the Linux build on a pseudo-terminal.
host_sim=$root/build/tools/radio-sim/kanalkit-radio-sim
if $run_tests && [[ ! -x $host_sim ]]; then
  "$root/scripts/install-deps.sh" >&2
  "$root/scripts/build.sh" kanalkit-radio-sim >&2
fi
[[ -x $host_sim ]] || host_sim=""
toolchain=$qt/lib/cmake/Qt6/qt.toolchain.cmake
# A build folder configured with another Qt (another cache, a new tarball) starts afresh: CMake
# keeps the toolchain of its first configure.
if [[ -f $dir/CMakeCache.txt ]] &&
  [[ $(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt") != "$toolchain" ]]; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
flags=(-DKANALKIT_HOST_SIM="$host_sim" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr)
[[ "${CI:-}" == "true" ]] && flags+=(-DKANALKIT_WERROR=ON)
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
if ((${#targets[@]} == 0)) && ! $run_tests; then
  targets=(kanalkit kanalkit-table)
fi
build=()
((${#targets[@]})) && build=(--target "${targets[@]}")
cmake --build "$dir" -j "$(nproc)" ${build[@]+"${build[@]}"} >&2

if $run_tests; then
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 600 >&2)
fi
echo "$dir"
