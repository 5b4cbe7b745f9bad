#!/usr/bin/env bash
# Builds the game and installs it under a prefix (/usr/local unless given),
# through sudo when not root. The list of installed files is kept in
# build/release/install_manifest.txt for uninstalling.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
prefix="${1:-/usr/local}"

install_missing "${GAME_PACKAGES[@]}" librsvg2-bin
build="$root/build/release"
configure_release "$build"
cmake --build "$build" -j "$(nproc)"
"${AS_ROOT[@]}" cmake --install "$build" --prefix "$prefix"
