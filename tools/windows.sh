#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds mctest.exe and mctest-check.exe for 64-bit Windows, each one file with Qt and the
# runtime linked in, and the zip that teachers get. Usage: tools/windows.sh [build|test]
#   build (the default): installs what is missing, builds the static Qt once, then both
#         programs and build-windows/mctest-VERSION-windows-x64.zip
#   test: the same, then the Windows build's tests under Wine (unit, end-to-end, checker)
#
# The Qt and the libraries under it are built from Debian's sources (apt-get source) and kept
# outside the clone, in MCTEST_WINDOWS_CACHE (~/.cache/mctest-windows by default), in a folder
# named by the versions and options they were built with, so that the next run reuses them.
# A tarball with upstream's name in the folder MCTEST_QT_SOURCES names
# (qtbase-everywhere-src-6.4.2.tar.xz and the like) is used in place of Debian's source; Qt SVG
# comes only that way, as Debian's archive here lacks its source.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-build}
case $mode in
    build | test) ;;
    *) echo "Usage: tools/windows.sh [build|test]" >&2; exit 2 ;;
esac

qt_version=6.4.2
triple=x86_64-w64-mingw32
jobs=$(nproc)
cache=${MCTEST_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mctest-windows}
qt_sources=${MCTEST_QT_SOURCES:-}
[[ -n $qt_sources ]] && qt_sources=$(cd "$qt_sources" && pwd)

say() { echo "windows: $*"; }

# --- What building and testing need ------------------------------------------------------
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    cmake ninja-build pkg-config dpkg-dev xz-utils nasm python3 python3-markdown
    qt6-base-dev qt6-base-dev-tools
)
[[ $mode == test ]] && packages+=(wine wine64 xvfb xdotool x11-utils imagemagick poppler-utils
                                  fonts-liberation fonts-dejavu-core python3-fonttools perl
                                  icoutils)
missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- Sources -------------------------------------------------------------------------------
# Debian's source packages, each with Debian's patches (its security fixes among them).
source_packages=(zlib libpng1.6 libjpeg-turbo xz-utils libzstd libwebp tiff giflib googletest
                 qt6-base qt6-imageformats)
# Upstream tarballs that stand for a source package where MCTEST_QT_SOURCES holds them.
declare -A upstream=([qt6-base]=qtbase [qt6-imageformats]=qtimageformats)

have_deb_src() {
    grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! have_deb_src; then
    say "adding Debian's source archive (/etc/apt/sources.list.d/mctest-deb-src.sources)"
    . /etc/os-release
    "${sudo[@]}" tee /etc/apt/sources.list.d/mctest-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $VERSION_CODENAME-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${sudo[@]}" apt-get update -qq
fi

upstream_tarball() { # package -> path of the upstream tarball standing for it, if any
    local name=${upstream[$1]:-}
    [[ -n $name && -n $qt_sources && -f $qt_sources/$name-everywhere-src-$qt_version.tar.xz ]] &&
        echo "$qt_sources/$name-everywhere-src-$qt_version.tar.xz"
    return 0
}

# The version of each source, which names the build.
declare -A version
for package in "${source_packages[@]}"; do
    if tarball=$(upstream_tarball "$package") && [[ -n $tarball ]]; then
        version[$package]="upstream:$(sha256sum "$tarball" | cut -c1-16)"
    else
        version[$package]=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -V |
                            tail -n1)
        [[ -n ${version[$package]} ]] || { say "no source package $package"; exit 1; }
    fi
done
svg_tarball=${qt_sources:+$qt_sources/qtsvg-everywhere-src-$qt_version.tar.xz}
if [[ -z $svg_tarball || ! -f $svg_tarball ]]; then
    say "Qt SVG's source is needed: set MCTEST_QT_SOURCES to a folder holding" \
        "qtsvg-everywhere-src-$qt_version.tar.xz"
    exit 1
fi
version[qtsvg]="upstream:$(sha256sum "$svg_tarball" | cut -c1-16)"

# --- What the build is keyed by ------------------------------------------------------------
common_cmake=(-G Ninja -DCMAKE_BUILD_TYPE=Release
              -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
              -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
png_options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF)
jpeg_options=(-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON)
lzma_options=(-DBUILD_TESTING=OFF)
zstd_options=(-DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF
              -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF)
webp_options=(-DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
              -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
              -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF)
tiff_options=(-Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF
              -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Djpeg12=OFF -Dlzma=ON -Dzstd=ON -Dwebp=ON
              -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF -Dpixarlog=ON)
gtest_options=(-DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF)
qtbase_options=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(gcc -dumpmachine)/cmake
                -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
                -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_tabletevent=OFF
                -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
                -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
                -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
                -DFEATURE_system_zlib=ON -DFEATURE_system_png=ON -DFEATURE_system_jpeg=ON
                -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
                -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF)
# Qt promotes the targets of the packages it finds to global scope, which CMake refuses for
# Threads::Threads when libwebp's own package file made it in a folder below: made global
# at the top, it is left alone.
imageformats_options=(-DCMAKE_PROJECT_INCLUDE="$root/cmake/threads-global.cmake"
                      -DFEATURE_system_tiff=ON -DFEATURE_system_webp=ON -DFEATURE_jasper=OFF
                      -DFEATURE_mng=OFF)
svg_options=()
compiler=$("$triple-g++-posix" --version | head -n1)
key_text=$(
    echo "$compiler"
    for package in "${source_packages[@]}" qtsvg; do echo "$package ${version[$package]}"; done
    declare -p common_cmake png_options jpeg_options lzma_options zstd_options \
        webp_options tiff_options gtest_options qtbase_options imageformats_options svg_options |
        sed "s|$root|ROOT|g"
    cat "$root/cmake/mingw-w64-x86_64.cmake" "$root/cmake/threads-global.cmake" | sha256sum
)
key=qt-$qt_version-gcc-$("$triple-g++-posix" -dumpfullversion)-$(sha256sum <<<"$key_text" | cut -c1-12)
prefix=$cache/$key
export MCTEST_WINDOWS_PREFIX=$prefix

# --- The static Qt and the libraries under it ----------------------------------------------
unpack() { # package -> unpacked source folder (echoed), under $work/src
    local package=$1 tarball folder
    folder=$work/src/$package
    rm -rf "$folder"
    mkdir -p "$work/src"
    if tarball=$(upstream_tarball "$package") && [[ -n $tarball ]]; then
        mkdir -p "$folder"
        tar -xf "$tarball" -C "$folder" --strip-components=1
    else
        (cd "$cache/downloads" &&
         { ls "${package}_${version[$package]#*:}.dsc" >/dev/null 2>&1 ||
           apt-get source --download-only "$package=${version[$package]}" >/dev/null 2>&1; } &&
         dpkg-source -x "${package}_${version[$package]#*:}.dsc" "$folder" >/dev/null)
    fi
    echo "$folder"
}

cmake_build() { # name source-folder options...
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$work/build/$name" "${common_cmake[@]}" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$work/$name.log" 2>&1 ||
        { tail -n 40 "$work/$name.log"; say "configuring $name failed ($work/$name.log)"; exit 1; }
    cmake --build "$work/build/$name" --parallel "$jobs" >>"$work/$name.log" 2>&1 ||
        { tail -n 40 "$work/$name.log"; say "building $name failed ($work/$name.log)"; exit 1; }
    cmake --install "$work/build/$name" >>"$work/$name.log" 2>&1
}

archive() { # name source-folder header... -- file... : a static library from C files
    local name=$1 source=$2 file
    shift 2
    mkdir -p "$work/build/$name" "$prefix/include" "$prefix/lib"
    while [[ $1 != -- ]]; do cp "$source/$1" "$prefix/include/"; shift; done
    shift
    for file in "$@"; do
        "$triple-gcc-posix" -O2 -c "$source/$file.c" -o "$work/build/$name/$file.o"
    done
    "$triple-gcc-ar-posix" rcs "$prefix/lib/lib$name.a" "$work/build/$name"/*.o
}

pc_file() { # name version library: a pkg-config file for a library built without one
    mkdir -p "$prefix/lib/pkgconfig"
    printf '%s\n' "Name: $1" "Description: $1" "Version: $2" "Libs: -L$prefix/lib $3" \
        "Cflags: -I$prefix/include" >"$prefix/lib/pkgconfig/$1.pc"
}

build_qt() {
    work=$cache/work-$key
    # Builds under other keys that never finished are of no use.
    local stale
    for stale in "$cache"/qt-* "$cache"/work-*; do
        [[ -e $stale && ! -f $stale/BUILT-WITH ]] && rm -rf "$stale"
    done
    rm -rf "$work" "$prefix"
    mkdir -p "$work" "$cache/downloads"
    local started=$SECONDS
    say "building Qt $qt_version and its libraries for Windows into $prefix"
    # zlib's and giflib's own builds make DLLs (zlib's from a resource file Debian's source
    # lacks); the static libraries are a few C files each.
    archive z "$(unpack zlib)" zlib.h zconf.h -- adler32 compress crc32 deflate gzclose gzlib \
        gzread gzwrite infback inffast inflate inftrees trees uncompr zutil
    pc_file zlib 1.2.13 -lz
    cmake_build libpng "$(unpack libpng1.6)" "${png_options[@]}"
    cmake_build libjpeg "$(unpack libjpeg-turbo)" "${jpeg_options[@]}"
    cmake_build xz "$(unpack xz-utils)" "${lzma_options[@]}"
    # xz's CMake build writes no pkg-config file, which libtiff's names.
    pc_file liblzma 5.4.1 -llzma
    cmake_build zstd "$(unpack libzstd)/build/cmake" "${zstd_options[@]}"
    cmake_build libwebp "$(unpack libwebp)" "${webp_options[@]}"
    cmake_build tiff "$(unpack tiff)" "${tiff_options[@]}"
    archive gif "$(unpack giflib)" gif_lib.h -- dgif_lib egif_lib gifalloc gif_err gif_font \
        gif_hash openbsd-reallocarray quantize
    cmake_build googletest "$(unpack googletest)" "${gtest_options[@]}"
    cmake_build qtbase "$(unpack qt6-base)" "${qtbase_options[@]}"
    cmake_build qtimageformats "$(unpack qt6-imageformats)" "${imageformats_options[@]}"
    mkdir -p "$work/src/qtsvg"
    tar -xf "$svg_tarball" -C "$work/src/qtsvg" --strip-components=1
    cmake_build qtsvg "$work/src/qtsvg" "${svg_options[@]}"
    # The licences of everything linked in, for the zip.
    collect_licences
    echo "$key_text" >"$prefix/BUILT-WITH"
    rm -rf "$work"
    say "Qt built in $((SECONDS - started)) s"
}

collect_licences() {
    local licences=$prefix/licences
    mkdir -p "$licences"
    cp "$work/src/zlib/LICENSE" "$licences/zlib.txt" 2>/dev/null ||
        sed -n '/Copyright/,/madler/p' "$work/src/zlib/README" >"$licences/zlib.txt"
    cp "$work/src/libpng1.6/LICENSE" "$licences/libpng.txt"
    cat "$work/src/libjpeg-turbo/LICENSE.md" "$work/src/libjpeg-turbo/README.ijg" \
        >"$licences/libjpeg-turbo.txt"
    cp "$work/src/xz-utils/COPYING" "$licences/xz-liblzma.txt"
    cp "$work/src/libzstd/LICENSE" "$licences/zstd.txt"
    cp "$work/src/libwebp/COPYING" "$licences/libwebp.txt"
    cat "$work/src/libwebp/PATENTS" >>"$licences/libwebp.txt"
    cp "$work/src/tiff/LICENSE.md" "$licences/libtiff.txt"
    cp "$work/src/giflib/COPYING" "$licences/giflib.txt"
    local qt
    for qt in qt6-base qt6-imageformats qtsvg; do
        mkdir -p "$licences/$qt"
        cp "$work/src/$qt"/LICENSES/* "$licences/$qt/" 2>/dev/null || true
    done
    # Qt's bundled libraries that the static Qt holds.
    local third=$work/src/qt6-base/src/3rdparty
    cp "$third/freetype/docs/FTL.TXT" "$licences/freetype.txt"
    cp "$third/harfbuzz-ng/COPYING" "$licences/harfbuzz.txt"
    cp "$third/pcre2/LICENCE" "$licences/pcre2.txt"
    cp "$third/double-conversion/LICENSE" "$licences/double-conversion.txt" 2>/dev/null || true
    cp "$third/md4c/LICENSE.md" "$licences/md4c.txt" 2>/dev/null || true
}

if [[ -f $prefix/BUILT-WITH ]]; then
    say "reusing Qt in $prefix"
else
    build_qt
fi

# --- The programs --------------------------------------------------------------------------
build=$root/build-windows
tests=OFF
[[ $mode == test ]] && tests=ON
say "building mctest for Windows in $build"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DMCTEST_BUILD_TESTS=$tests -DMCTEST_BUILD_BENCH=$tests \
    >"$build-configure.log" 2>&1 || { tail -n 40 "$build-configure.log"; exit 1; }
cmake --build "$build" --parallel "$jobs"

# --- The zip -------------------------------------------------------------------------------
project_version=$(sed -n 's/^project(mctest VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=mctest-$project_version-windows-x64
stage=$build/zip/$name
rm -rf "$build/zip"
mkdir -p "$stage"
"$triple-strip" -o "$stage/mctest.exe" "$build/mctest.exe"
"$triple-strip" -o "$stage/mctest-check.exe" "$build/mctest-check.exe"
cp -r "$root/examples/demo" "$stage/demo"
rm -f "$stage/demo/make-pictures.sh" "$stage/demo/README.md"
/usr/bin/python3 "$root/tools/windows/guide-html.py" "$root/docs/test-format.md" \
    "$stage/Руководство учителя.html"
cp "$root/docs/proof-sheet.png" "$stage/proof-sheet.png"
# Windows' Notepad reads UTF-8 with its mark and CR LF line ends whatever its version.
to_windows_text() { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$1"; }
to_windows_text "$root/tools/windows/ПРОЧТИТЕ.txt" >"$stage/ПРОЧТИТЕ.txt"
to_windows_text "$root/COPYING" >"$stage/COPYING.txt"
cp -r "$prefix/licences" "$stage/Лицензии"
/usr/bin/python3 - "$build/zip" "$name" <<'PY'
import os, sys, zipfile
top, name = sys.argv[1], sys.argv[2]
# Python marks names outside ASCII as UTF-8 (flag bit 11), which Windows' own unpacking reads.
with zipfile.ZipFile(os.path.join(top, "..", name + ".zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in os.walk(os.path.join(top, name)):
        dirs.sort()
        for file in sorted(files):
            path = os.path.join(folder, file)
            z.write(path, os.path.relpath(path, top))
PY
say "$(du -h "$build/$name.zip" | cut -f1) $build/$name.zip"

if [[ $mode == test ]]; then
    say "testing the Windows build under Wine"
    # The Linux build, whose screens and checker the Windows build's are held against.
    [[ -x $root/build/mctest ]] || cmake --workflow --preset default >/dev/null
    # A second try for a test whose Wine did not start in time on a loaded machine.
    (cd "$build" && ctest --output-on-failure --timeout 600 -j "$(nproc)" --repeat until-pass:2)
fi
