#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

install_missing "${GAME_PACKAGES[@]}"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DMINIGAME_TESTS=OFF
cmake --build "$root/build/release" -j "$(nproc)" --target minigame
exec "$root/build/release/minigame"
