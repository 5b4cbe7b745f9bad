#!/usr/bin/env bash
# Builds the game and runs every test.
#   --werror    treat compiler warnings as errors
#   --sanitize  build and run under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

werror=OFF
sanitize=OFF
for option in "$@"; do
  case "$option" in
    --werror) werror=ON ;;
    --sanitize) sanitize=ON ;;
    *) echo "usage: $0 [--werror] [--sanitize]" >&2; exit 2 ;;
  esac
done

install_missing "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build="$root/build/test"
if [ "$sanitize" = ON ]; then
  build="$root/build/sanitize"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMINIGAME_WERROR="$werror" -DMINIGAME_SANITIZE="$sanitize"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
[ "$sanitize" = ON ] || bash "$root/scripts/test-web.sh" "$@"  # the web kit in a real browser
[ "$sanitize" = ON ] || bash "$root/scripts/test-windows.sh" "$@"  # the Windows build under Wine
