#!/usr/bin/env bash
# Checks what an install put under its prefix: check_install.sh PREFIX APP_ID
set -euo pipefail
prefix="$1"
id="$2"
status=0
for file in bin/minigame \
  share/man/man6/minigame.6 \
  "share/applications/$id.desktop" \
  "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg" \
  "share/icons/hicolor/16x16/apps/$id.png" \
  "share/icons/hicolor/48x48/apps/$id.png" \
  "share/icons/hicolor/256x256/apps/$id.png" \
  share/doc/minigame/LICENSE-IPAfont.txt; do
  if [ ! -s "$prefix/$file" ]; then
    echo "missing: $prefix/$file"
    status=1
  fi
done
[ -x "$prefix/bin/minigame" ] || { echo "not executable: $prefix/bin/minigame"; status=1; }
# The installed files name no build or source folder.
if grep -r -l -e "$(dirname "$prefix")" "$prefix/share" > /dev/null; then
  echo "an installed file names the build folder"
  status=1
fi
exit $status
