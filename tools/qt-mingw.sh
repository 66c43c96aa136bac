#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own source of the Qt the viewer
# uses on Linux (qt6-base 6.4.2+dfsg-10, Debian 12), cross-compiled with
# Debian's MinGW-w64 compiler (POSIX threads) and the host's Qt tools, with
# only what the viewer needs, and installs it into FOLDER (made relocatable:
# configure with -DCMAKE_TOOLCHAIN_FILE=FOLDER/lib/cmake/Qt6/qt.toolchain.cmake).
#
#   tools/qt-mingw.sh FOLDER [JOBS]
#
# With VELMORA_QT_ARCH=i686, the same for 32-bit Windows (i686-w64-mingw32).
#
# About 25 minutes on 2 cores. Needs root or sudo for apt-get; the sources
# and the build go into FOLDER.build, removed at the end.
set -euo pipefail

prefix="$1"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
work="$prefix.build"
version=6.4.2+dfsg-10
triple=x86_64-w64-mingw32
processor=x86_64
compiler_package=g++-mingw-w64-x86-64-posix
if [ "${VELMORA_QT_ARCH:-x86_64}" = i686 ]; then
    triple=i686-w64-mingw32
    processor=x86
    compiler_package=g++-mingw-w64-i686-posix
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# Debian's source packages, for the release this machine runs, signed as
# its binary packages are (an entry of another signature would conflict).
list=/etc/apt/sources.list.d/velmora-deb-src.sources
if ! grep -rqsE '^(deb-src .*bookworm.*main|Types:.*deb-src)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${sudo[@]}" tee "$list" >/dev/null
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    dpkg-dev "$compiler_package" ninja-build cmake qt6-base-dev qt6-base-dev-tools

rm -rf "$work"
mkdir -p "$work"
cd "$work"
apt-get source -qq --download-only "qt6-base=$version"
dpkg-source -x qt6-base_*.dsc source >/dev/null

cat >"$work/mingw64.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $processor)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Debian's source leaves out src/3rdparty/wintab, so tablet events are off;
# with OpenGL off, Qt 6.4.2's Windows plugin still refers to the dynamic-GL
# context unless dynamicgl is off too.
cmake -G Ninja -S source -B build \
    -DCMAKE_TOOLCHAIN_FILE="$work/mingw64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
[ "${VELMORA_QT_CONFIGURE_ONLY:-0}" = 1 ] && exit 0
cmake --build build --parallel "$jobs"
cmake --install build
cp "$work/mingw64.cmake" "$prefix/mingw64.cmake"
# The toolchain file chain-loads the compiler's from where it was made:
# pointed beside it, so that the folder may move.
sed -i 's|^set(__qt_initially_configured_toolchain_file .*|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw64.cmake")|' \
    "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
cd /
rm -rf "$work"
echo "Qt for Windows: $prefix"
