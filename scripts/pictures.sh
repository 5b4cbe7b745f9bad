#!/usr/bin/env bash
# Regenerates the README's pictures from docs/pictures.keys: the real program
# on SDL's offscreen driver, a fixed random seed, chosen frames to PNG; in
# Japanese (docs/images/NAME.png) and in each translation of po/
# (docs/images/NAME-LANG.png).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

install_missing "${GAME_PACKAGES[@]}" imagemagick
build="$root/build/release"
configure_release "$build"
cmake --build "$build" -j "$(nproc)" --target minigame-snapshot

frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
mkdir -p "$root/docs/images"
languages=(ja)
for po in "$root"/po/*.po; do
  languages+=("$(basename "$po" .po)")
done
for language in "${languages[@]}"; do
  suffix=""
  [ "$language" = ja ] || suffix="-$language"
  SDL_VIDEODRIVER=offscreen "$build/minigame-snapshot" --seed 1 --language "$language" \
    "$root/docs/pictures.keys" "$frames" menu@20 tutorial@80 game@760 gameover@6300
  for picture in menu tutorial game gameover; do
    convert "$frames/$picture.bmp" -strip "PNG8:$root/docs/images/$picture$suffix.png"
  done
done
ls -l "$root/docs/images"
