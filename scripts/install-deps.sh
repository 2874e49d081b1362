#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent and non-interactive: does nothing when all is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  ccache  # a second build of the same sources (another clone, a cleaned folder) is mostly cached
  qt6-base-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
  pipewire wireplumber gstreamer1.0-pipewire  # PipeWire cameras: a virtual one in the tests
  xvfb xauth x11-utils dbus xdg-utils
  fonts-wine  # Tahoma, the face the windows are laid out for
  libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev giflib-tools imagemagick gifsicle
  ffmpeg pngquant  # peers in the size and colour benchmark
  libboost-stacktrace-dev
  clang libclang-rt-14-dev lld
  clang-format  # the tree's one format is a test
  clang-tidy  # and its naming rules (.clang-tidy) another
  qt6-svg-dev  # the icon's PNG sizes are rendered from its SVG at build time
  qt6-wayland weston  # the program under a Wayland compositor (headless weston in the tests)
  desktop-file-utils appstream  # the installed menu entry and metainfo are validated
  dpkg-dev file  # make package: CPack computes the .deb's dependencies with dpkg-shlibdeps
  strace procps  # a write held back so that a test can kill a command while its file is open
)

# Every package's state in one query (`make test` runs this each time); one that dpkg does not
# know is left out of the answer and so counts as missing.
declare -A installed=()
while read -r name; do
  installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
         awk '/ install ok installed$/ { print $1 }')
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
