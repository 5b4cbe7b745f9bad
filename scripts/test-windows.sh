#!/usr/bin/env bash
# Builds the Windows zip (scripts/windows.sh), the test-only minigame-frames.exe
# and the Linux snapshot tool, and runs the Windows build's tests under
# Debian's Wine in an Xvfb server of their own (tests/windows): one Wine
# prefix for the run, made first.
#   --werror  treat compiler warnings as errors
#   --again   only run the tests again, on what an earlier run built
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

werror=OFF
windows_options=()
again=no
for option in "$@"; do
  case "$option" in
    --werror) werror=ON; windows_options+=(--werror) ;;
    --again) again=yes ;;
    *) echo "usage: $0 [--werror] [--again]" >&2; exit 2 ;;
  esac
done
tests="$root/build/h-windows/tests"
if [ "$again" = yes ]; then
  exec ctest --test-dir "$tests" --output-on-failure
fi

install_missing "${GAME_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}"
generate_locales "${WINDOWS_TEST_LOCALES[@]}"
bash "$root/scripts/windows.sh" "${windows_options[@]}"
cmake --build "$root/build/h-windows/native" -j 2 --target minigame-snapshot
cmake --build "$root/build/h-windows/cross" -j 2 --target minigame-frames

# The zip holds what a player needs, and nothing else.
expected="minigame-windows-x64/minigame.exe
minigame-windows-x64/README.txt
minigame-windows-x64/LICENSE.txt
minigame-windows-x64/LICENSE-IPAfont.txt"
listed="$(unzip -Z1 "$root/build/windows/minigame-windows-x64.zip")"
if [ "$listed" != "$expected" ]; then
  printf 'test-windows.sh: the zip holds\n%s\ninstead of\n%s\n' "$listed" "$expected" >&2
  exit 1
fi

cmake -S "$root/tests/windows" -B "$tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMINIGAME_WERROR="$werror" -DMINIGAME_WINDOWS_BUILD="$root/build/h-windows/cross" \
  -DMINIGAME_SNAPSHOT="$root/build/h-windows/native/minigame-snapshot" \
  -DMINIGAME_EVERYWHERE_DIR="${MINIGAME_EVERYWHERE_DIR:-$root/build/test/everywhere}" > /dev/null
cmake --build "$tests" -j 2
ctest --test-dir "$tests" --output-on-failure
