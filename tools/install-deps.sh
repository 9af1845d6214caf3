#!/usr/bin/env bash
# Installs the Debian 12 packages Quillmoor builds, runs and tests with, if any is missing.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev git
    libsdl2-dev libopenal-dev libalut-dev libglm-dev libimgui-dev libstb-dev libepoxy-dev libgl-dev
    libx11-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool imagemagick libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fonts-dejavu-core
    libjemalloc2 libtcmalloc-minimal4 libmimalloc2.0
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
