#!/usr/bin/env bash
# Builds the page (scripts/web.sh), its test page and the desktop snapshot
# tool, checks the page's script, and runs the browser tests in tests/web:
# Debian's Chromium headless, driven by puppeteer-core from npm, each test
# file with servers of its own.
#
# The page's script is every .js and .js.in file of src/platform/web, each
# as prettier (from npm, in tests/web) formats it with the settings there;
# the check fails on a file that does not parse or is not so formatted.
# `tests/web/node_modules/.bin/prettier --write FILE...` formats them.
#   --werror  treat compiler warnings as errors
#   --bench   instead of the tests, print the page's start-up figures beside an
#             empty build's (tests/web/bench.mjs, docs/performance.md)
#   --again   only run the tests again, on what an earlier run built
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

web_options=()
bench=no
again=no
for option in "$@"; do
  case "$option" in
    --werror) web_options+=(--werror) ;;
    --bench) bench=yes ;;
    --again) again=yes ;;
    *) echo "usage: $0 [--werror] [--bench] [--again]" >&2; exit 2 ;;
  esac
done
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

if [ "$again" = no ]; then
  install_missing "${GAME_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
  # A node and npm from elsewhere serve as well as Debian's.
  command -v node > /dev/null || install_missing nodejs
  command -v npm > /dev/null || install_missing npm

  bash "$root/scripts/web.sh" --build-only "${web_options[@]}"
  cmake --build "$root/build/h-web/wasm" -j 2 --target minigame-web-snapshot
  cmake --build "$root/build/h-web/native" -j 2 --target minigame-snapshot

  # The browser is Debian's: puppeteer never fetches one of its own.
  (cd "$root/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

cd "$root/tests/web"
if [ "$bench" = yes ]; then
  cmake --build "$root/build/h-web/wasm" -j 2 --target minigame-web-floor
  exec node bench.mjs
fi
node_modules/.bin/prettier --check "$root"/src/platform/web/*.js "$root"/src/platform/web/*.js.in

# One file at a time: the clock's test measures frame rates.
concurrency=()
if node -e 'const [major, minor] = process.versions.node.split(".").map(Number);
            process.exit(major > 20 || (major === 20 && minor >= 10) ? 0 : 1)'; then
  concurrency=(--test-concurrency=1)
fi
node --test "${concurrency[@]}" ./*.test.mjs
