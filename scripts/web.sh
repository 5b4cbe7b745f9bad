#!/usr/bin/env bash
# Builds the game for the browser into build/web/ (the page, the game's
# index.js and index.wasm, the font's licence, the web app manifest and its
# icons, the service worker: static files any web host serves) and serves it
# on this machine.
#   --build-only  build the folder, do not serve it
#   --zip         also pack it as build/web/minigame-web.zip, for a game
#                 portal: the page's files with index.html at its root
#   --port N      serve on port N (8000 unless given)
#   --werror      treat compiler warnings as errors
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

serve=yes
port=8000
werror=OFF
zip=no
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=no ;;
    --port) port="$2"; shift ;;
    --werror) werror=ON ;;
    --zip) zip=yes ;;
    *) echo "usage: $0 [--build-only] [--zip] [--port N] [--werror]" >&2; exit 2 ;;
  esac
  shift
done

# librsvg2-bin: the page's icons, drawn from the desktop's SVG.
install_missing "${GAME_PACKAGES[@]}" "${WEB_PACKAGES[@]}" librsvg2-bin
[ "$zip" = no ] || install_missing zip
# Debian's emcc runs its helpers with node and finds their modules in
# Debian's place, which another node on the PATH does not look in.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The translation tables and the glyphs, made natively by the tools the
# desktop build runs too; each copy rewritten only when it changed, so that
# the web build is not redone.
native="$root/build/h-web/native"
cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DMINIGAME_TESTS=OFF \
  -DMINIGAME_WERROR="$werror" > /dev/null
cmake --build "$native" -j 2 --target minigame-texts
for made in translations_data glyph_atlas_data; do
  if ! cmp -s "$native/$made.cpp" "$root/build/h-web/$made.cpp"; then
    cp "$native/$made.cpp" "$root/build/h-web/$made.cpp"
  fi
done

wasm="$root/build/h-web/wasm"
emcmake cmake -S "$root" -B "$wasm" -DCMAKE_BUILD_TYPE=Release \
  -DMINIGAME_TRANSLATIONS="$root/build/h-web/translations_data.cpp" \
  -DMINIGAME_GLYPH_ATLAS="$root/build/h-web/glyph_atlas_data.cpp" \
  -DMINIGAME_WERROR="$werror" > /dev/null
cmake --build "$wasm" -j 2 --target minigame-site

site="$root/build/web"
rm -rf "$site"
cp -r "$wasm/site" "$site"
echo "Built $site"

if [ "$zip" = yes ]; then
  # The page's files at the zip's root, as a portal unpacks it. They carry
  # the time of the sources (SOURCE_DATE_EPOCH, else the last commit's) and
  # plain modes, and nothing else of this machine (-X: no owner, no access
  # times), so that the same sources give the same zip.
  stamp="$(sources_time)"
  packed="$root/build/h-web/zip"
  rm -rf "$packed"
  cp -r "$site" "$packed"
  chmod 644 "$packed"/*
  touch -d "$stamp" "$packed"/*
  zipped="$root/build/web/minigame-web.zip"
  (cd "$packed" && LC_ALL=C ls | TZ=UTC zip -q -X -D "$zipped.new" -@)
  mv "$zipped.new" "$zipped"
  echo "Built $zipped ($(stat -c %s "$zipped") bytes)"
fi

if [ "$serve" = yes ]; then
  echo "Play at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
fi
