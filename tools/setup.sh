#!/bin/bash
# Installs the Debian packages the build, the program and the tests need; skips what is
# already there and never asks a question.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev libxml2-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  vorbis-tools attr shared-mime-info xdg-utils libxml2-utils libfile-mimeinfo-perl
  xvfb xauth xdotool x11-utils x11-apps libx11-dev openbox clang-format
  librsvg2-bin desktop-file-utils libglib2.0-bin
  libdbus-1-dev dbus-daemon
)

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
