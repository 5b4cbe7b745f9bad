#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, starts the installed
# game under Xvfb and closes it, then removes the package again. It changes
# the machine's installed packages, so continuous integration runs it, not
# scripts/test.sh. Run scripts/test.sh first: it builds what this needs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
(cd "$build" && cpack -G DEB > /dev/null)
deb="$(ls "$build"/minigame_*.deb)"
echo "Installing $deb"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" > /dev/null
trap '"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q minigame > /dev/null' EXIT
installed="$(dpkg -L minigame | grep '/minigame$' | grep bin)"
echo "Starting $installed"
MINIGAME_UNDER_TEST="$installed" "$build/tests/installed_tests"
