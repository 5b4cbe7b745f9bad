#!/usr/bin/env bash
# Builds the game for the browser into build/web/ (index.html, index.js,
# index.wasm and the font's licence: static files any web host serves) and
# serves it on this machine.
#   --build-only  build the folder, do not serve it
#   --port N      serve on port N (8000 unless given)
#   --werror      treat compiler warnings as errors
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

serve=yes
port=8000
werror=OFF
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=no ;;
    --port) port="$2"; shift ;;
    --werror) werror=ON ;;
    *) echo "usage: $0 [--build-only] [--port N] [--werror]" >&2; exit 2 ;;
  esac
  shift
done

install_missing "${GAME_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
# Debian's emcc runs its helpers with node and finds their modules in
# Debian's place, which another node on the PATH does not look in.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The glyphs: rasterised natively by the SDL kit's own code.
native="$root/build/h-web/native"
cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DMINIGAME_TESTS=OFF \
  -DMINIGAME_WERROR="$werror" > /dev/null
cmake --build "$native" -j 2 --target minigame-web-atlas
atlas="$root/build/h-web/web_atlas.cpp"
font="$("$native/minigame-web-atlas" "$atlas.new")"
# Rewritten only when it changed, so that the web build is not redone.
if cmp -s "$atlas.new" "$atlas"; then rm "$atlas.new"; else mv "$atlas.new" "$atlas"; fi
case "$font" in
  IPAGothic*) ;;
  *) echo "web.sh: the glyphs come from $font, whose licence is not the one shipped" >&2; exit 1 ;;
esac

wasm="$root/build/h-web/wasm"
emcmake cmake -S "$root" -B "$wasm" -DCMAKE_BUILD_TYPE=Release -DMINIGAME_WEB_ATLAS="$atlas" \
  -DMINIGAME_WERROR="$werror" > /dev/null
cmake --build "$wasm" -j 2 --target minigame-web

site="$root/build/web"
rm -rf "$site"
mkdir -p "$site"
cp "$wasm"/site/index.html "$wasm"/site/index.js "$wasm"/site/index.wasm "$site/"
# The font's licence travels with its glyphs: the IPA Font License stanza of
# the font package's copyright file.
awk '
  /^Files: \*\.ttf/ { header = 1 }
  header && /^(Files|Copyright):/ { print; next }
  header && /^License:/ { header = 0; next }
  /^License: IPA-1$/ { licence = 1; header = 0; print "License: IPA Font License Agreement v1.0"; next }
  licence && /^[^ ]/ { licence = 0 }
  licence { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
' /usr/share/doc/fonts-ipafont-gothic/copyright > "$site/LICENSE-IPAfont.txt"
echo "Built $site"

if [ "$serve" = yes ]; then
  echo "Play at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
fi
