#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that Voltrace needs and the machine lacks.
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that, and what the test suite needs
set -euo pipefail

mode=${1:-run}

build_packages=(
    build-essential cmake ninja-build pkg-config libxcb1-dev
    qt6-base-dev qt6-base-private-dev libqt6svg6 qt6-qpa-plugins qt6-wayland libgl-dev
    librsvg2-bin
)
test_packages=(
    clang-format googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool trayer x11-utils x11-xserver-utils imagemagick poppler-utils
    dbus python3 python3-dbusmock python3-dbus python3-gi cups printer-driver-cups-pdf
    libgl1-mesa-dri
    fuse3 python3-fusepy
    dpkg-dev lintian desktop-file-utils appstream
    at-spi2-core python3-pyatspi
    openbox passwd procps util-linux
    faketime locales
    sway libsm-dev libice-dev
    g++-mingw-w64-x86-64-posix wine wine64 fonts-wine ghostscript
    clang-14 libclang-rt-14-dev clang-tidy-14
)

packages=("${build_packages[@]}")
if [ "$mode" = test ]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests of figures in the user's locale write them in a locale with decimal commas.
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
