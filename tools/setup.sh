#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing mctest need, and only
# those that are missing. Usage: tools/setup.sh [run|test]
set -euo pipefail

run_packages=(
    cmake ninja-build g++ pkg-config libwayland-dev libxcb1-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-qpa-plugins qt6-image-formats-plugins libqt6svg6
    libwebp-dev libtiff-dev libgif-dev libpng-dev zlib1g-dev
    fonts-liberation fonts-dejavu-core
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils imagemagick
    dbus-daemon at-spi2-core python3-dbus python3-speechd
    clang libclang-rt-14-dev llvm
    desktop-file-utils
    weston qt6-wayland qt6-gtk-platformtheme qt6ct gnome-themes-extra
    orca
    lintian appstream debhelper dpkg-dev build-essential fakeroot man-db git
    poppler-utils fortunes-ru libuchardet-dev libreoffice-draw
    webp libjpeg-turbo-progs giflib-tools libtiff-tools libimage-exiftool-perl
    cage xwayland openbox dbus-x11
)

packages=("${run_packages[@]}")
if [[ "${1:-run}" == test ]]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    echo "setup: all ${#packages[@]} packages are installed."
    exit 0
fi

echo "setup: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
