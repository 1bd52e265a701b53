#!/usr/bin/env bash
# Cross-builds the Windows programs (kanalkit.exe, kanalkit-table.exe, 64-bit, Windows 10 and
# later) with Debian's MinGW-w64 and a prebuilt Qt 6.4.2 for MinGW, into ./build-windows.
# Installs the Debian packages it needs when missing; never builds Qt itself unless asked.
#   scripts/build-windows.sh [--make-qt] [--tests] [TARGET...]
#     --make-qt  no Qt tarball found: make one with scripts/qt-mingw/build-qt-mingw.sh
#                (about 11 minutes on 2 cores)
#     --tests    build everything and run the unit tests under Wine (headless)
#   Without targets it builds kanalkit.exe and kanalkit-table.exe.
# The Qt tarball qt6.4.2-mingw64.tar.xz is taken from $KANALKIT_QT_MINGW (the tarball or its
# folder), else from shared/qt-mingw/ one or two folders above the repository, else from the
# cache where --make-qt puts it. It is unpacked once into $KANALKIT_CACHE (default
# ~/.cache/kanalkit). Prints the build folder as its last line.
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
    -*) sed -n '2,13p' "$0" >&2; exit 2 ;;
    *) targets+=("$argument") ;;
  esac
done

packages=(cmake ninja-build xz-utils g++-mingw-w64-x86-64-posix googletest
  qt6-base-dev-tools qt6-tools-dev-tools wine wine64 xvfb xauth fonts-dejavu-core fonts-liberation)
"$root/scripts/install-packages.sh" "${packages[@]}"

find_tarball() {
  local candidate
  if [[ -n ${KANALKIT_QT_MINGW:-} ]]; then
    candidate=$KANALKIT_QT_MINGW
    [[ -d $candidate ]] && candidate=$candidate/$tarname
    [[ -f $candidate ]] && { echo "$candidate"; return; }
    echo "KANALKIT_QT_MINGW=$KANALKIT_QT_MINGW holds no $tarname" >&2
    exit 1
  fi
  for candidate in "$root/../shared/qt-mingw/$tarname" "$root/../../shared/qt-mingw/$tarname" \
    "$cache/$tarname"; do
    [[ -f $candidate ]] && { echo "$candidate"; return; }
  done
}

if [[ -n ${KANALKIT_QT_MINGW:-} ]]; then
  tarball=$(find_tarball)
else
  tarball=$(find_tarball || true)
fi
if [[ -z $tarball ]]; then
  if ! $make_qt; then
    cat >&2 <<MSG
No Qt for MinGW found ($tarname). Either
  - set KANALKIT_QT_MINGW to the tarball (or the folder holding it), or
  - run  scripts/build-windows.sh --make-qt  to make it here from Debian's qt6-base source
    and Qt SerialPort 6.4.2 (scripts/qt-mingw/build-qt-mingw.sh; about 11 minutes on 2
    cores, needs root for apt and the network), or by hand:
      scripts/qt-mingw/build-qt-mingw.sh /tmp/qt-work $cache/$tarname
MSG
    exit 1
  fi
  mkdir -p "$cache"
  "$root/scripts/qt-mingw/build-qt-mingw.sh" "$cache/qt-work" "$cache/$tarname" >&2
  tarball=$cache/$tarname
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
