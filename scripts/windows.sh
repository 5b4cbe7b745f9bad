#!/usr/bin/env bash
# Builds the game for 64-bit Windows with Debian's mingw-w64: one static
# minigame.exe, packed with a README, the licence and the font's licence in
# build/windows/minigame-windows-x64.zip.
#   --werror  treat compiler warnings as errors
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

werror=OFF
for option in "$@"; do
  case "$option" in
    --werror) werror=ON ;;
    *) echo "usage: $0 [--werror]" >&2; exit 2 ;;
  esac
done

install_missing "${GAME_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

# The translation tables and the glyphs, made natively as every build's
# are; each copy rewritten only when it changed, so that the Windows build
# is not redone.
native="$root/build/h-windows/native"
configure_release "$native" -DMINIGAME_WERROR="$werror" > /dev/null
cmake --build "$native" -j 2 --target minigame-texts
for made in translations_data glyph_atlas_data; do
  if ! cmp -s "$native/$made.cpp" "$root/build/h-windows/$made.cpp"; then
    cp "$native/$made.cpp" "$root/build/h-windows/$made.cpp"
  fi
done

cross="$root/build/h-windows/cross"
cmake -S "$root" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$root/src/platform/win32/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMINIGAME_TESTS=OFF \
  -DMINIGAME_TRANSLATIONS="$root/build/h-windows/translations_data.cpp" \
  -DMINIGAME_GLYPH_ATLAS="$root/build/h-windows/glyph_atlas_data.cpp" \
  -DMINIGAME_WERROR="$werror" > /dev/null
cmake --build "$cross" -j 2 --target minigame minigame_font_licence

# The folder a player unzips. Its files carry the sources' time and plain
# modes, and nothing else of this machine (-X: no owner, no access times),
# so that the same sources give the same zip.
out="$root/build/windows"
folder="minigame-windows-x64"
rm -rf "${out:?}/$folder" "$out/$folder.zip"
mkdir -p "$out/$folder"
cp "$cross/minigame.exe" "$out/$folder/minigame.exe"
# The version, from the newest entry of debian/changelog, where it is held.
version="$(sed -n '1s/^minigame (\([0-9.]*\)).*/\1/p' "$root/debian/changelog")"
# Notepad reads either line ending; older editors on Windows only CRLF.
sed "s/@VERSION@/$version/; s/$/\r/" "$root/packaging/windows/README.txt" > "$out/$folder/README.txt"
sed 's/$/\r/' "$root/LICENSE" > "$out/$folder/LICENSE.txt"
sed 's/$/\r/' "$cross/LICENSE-IPAfont.txt" > "$out/$folder/LICENSE-IPAfont.txt"
export TZ=UTC
stamp="$(sources_time)"
# Modes of their own, not what the umask left.
chmod 644 "$out/$folder"/*
chmod 755 "$out/$folder/minigame.exe"
touch -d "$stamp" "$out/$folder" "$out/$folder"/*
(cd "$out" && zip -q -X -D "$folder.zip" "$folder/minigame.exe" "$folder/README.txt" \
  "$folder/LICENSE.txt" "$folder/LICENSE-IPAfont.txt")
echo "Built $out/$folder.zip"
