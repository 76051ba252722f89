#!/bin/bash
# Installs the Debian packages the build, the program, the tests and the Debian package's
# build need; skips what is already there and never asks a question. With --program-only
# it installs only what building, installing and running the program needs; with
# --packaging, that and what building and checking the Debian package needs
# (tools/package.sh).
set -euo pipefail

# The program's build, its libraries, the tools it runs and the install's tools.
PROGRAM_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev libxml2-dev libdbus-1-dev
  libx11-dev libatk1.0-dev libatk-bridge2.0-dev
  fonts-dejavu-core vorbis-tools attr shared-mime-info xdg-utils
  librsvg2-bin desktop-file-utils
)
# What the tests and the benchmarks need besides.
TEST_PACKAGES=(
  git python3 libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils libfile-mimeinfo-perl
  xvfb xauth xdotool x11-utils x11-apps openbox clang-format
  libglib2.0-bin dbus-daemon at-spi2-core python3-pyatspi
)
# What building the Debian package and checking it needs besides the program's build.
PACKAGING_PACKAGES=(
  debhelper dpkg-dev lintian git
)

if [ $# -eq 0 ]; then
  PACKAGES=("${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}")
elif [ $# -eq 1 ] && [ "$1" = --program-only ]; then
  PACKAGES=("${PROGRAM_PACKAGES[@]}")
elif [ $# -eq 1 ] && [ "$1" = --packaging ]; then
  PACKAGES=("${PROGRAM_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}")
else
  echo "Usage: bash tools/setup.sh [--program-only | --packaging]" >&2
  exit 2
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
