#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

install_missing "${GAME_PACKAGES[@]}"
configure_release "$root/build/release"
cmake --build "$root/build/release" -j "$(nproc)" --target minigame
exec "$root/build/release/minigame"
