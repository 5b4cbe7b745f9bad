#!/usr/bin/env bash
# Regenerates the README's pictures from docs/pictures.keys: the real program
# on SDL's offscreen driver, a fixed random seed, chosen frames to PNG.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

install_missing "${GAME_PACKAGES[@]}" imagemagick
build="$root/build/release"
configure_release "$build"
cmake --build "$build" -j "$(nproc)" --target minigame-snapshot

frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
SDL_VIDEODRIVER=offscreen "$build/minigame-snapshot" --seed 1 \
  "$root/docs/pictures.keys" "$frames" menu@20 tutorial@80 game@760 gameover@6300
mkdir -p "$root/docs/images"
for picture in menu tutorial game gameover; do
  convert "$frames/$picture.bmp" -strip "PNG8:$root/docs/images/$picture.png"
done
ls -l "$root/docs/images"
