#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing,
# as root or through sudo. Sourced by the other scripts.
set -euo pipefail

# The prefix that runs a command as root: nothing for root, else sudo.
AS_ROOT=()
if [ "$(id -u)" -ne 0 ]; then
  AS_ROOT=(sudo)
fi

# Configures the optimised build of the game alone (no tests) in the given
# directory; further cmake options may follow.
configure_release() {
  local build="$1"
  shift
  cmake -S "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" -B "$build" \
    -DCMAKE_BUILD_TYPE=Release -DMINIGAME_TESTS=OFF "$@"
}

# The time the sources carry, as touch -d takes it: SOURCE_DATE_EPOCH where
# it is set (a build of a copy without git's history), else the last
# commit's. What is packed carries it, so that the same sources give the
# same bytes.
sources_time() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "@$SOURCE_DATE_EPOCH"
  elif epoch="$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct 2> /dev/null)"; then
    echo "@$epoch"
  else
    echo "no SOURCE_DATE_EPOCH and no commit to take the time of the sources from" >&2
    return 1
  fi
}

install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  "${AS_ROOT[@]}" apt-get update -q
  "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# What building and running the game needs.
# The font and SDL2_ttf are needed only while building: the glyphs are
# rasterised then; so are rsvg-convert and zlib, which draw the window's icon.
GAME_PACKAGES=(cmake g++ make libsdl2-dev libsdl2-ttf-dev fonts-ipafont-gothic librsvg2-bin
  zlib1g-dev)
# Generates the named locales ("en_US.UTF-8") where they are missing, as
# root or through sudo: a fresh Debian machine has only C's.
generate_locales() {
  local locale
  local missing=()
  for locale in "$@"; do
    local short="${locale/.UTF-8/.utf8}"
    locale -a 2> /dev/null | grep -qx "$short" || missing+=("$locale")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  install_missing locales
  for locale in "${missing[@]}"; do
    "${AS_ROOT[@]}" sed -i "s/^# *\($locale UTF-8\)/\1/" /etc/locale.gen
    grep -qx "$locale UTF-8" /etc/locale.gen ||
      echo "$locale UTF-8" | "${AS_ROOT[@]}" tee -a /etc/locale.gen > /dev/null
  done
  "${AS_ROOT[@]}" locale-gen
}

# What the tests need beyond that. OpenSSH's server and client and xauth
# run the game through a real ssh -X onto a test's X server; gettext checks
# the translations as a translator's tools read them (msgfmt --check).
TEST_PACKAGES=(libgtest-dev pkg-config xvfb x11-xserver-utils libx11-dev libxtst-dev libxdamage-dev
  librsvg2-bin desktop-file-utils appstream valgrind mandoc openssh-server openssh-client xauth
  gettext)
# What building and checking the Debian package needs beyond its own
# Build-Depends (which scripts/test-deb.sh installs from debian/control).
DEB_PACKAGES=(build-essential dpkg-dev debhelper lintian autopkgtest)
# What checking that two builds give the same bytes (scripts/test-reproducible.sh)
# needs beyond that, and beyond WEB_PACKAGES: Debian's reprotest, which builds
# twice under varied surroundings.
REPRO_PACKAGES=(reprotest faketime diffoscope-minimal)
# What building the game for the browser (scripts/web.sh) and testing it in
# a real browser (scripts/test-web.sh) need. Node and npm come with
# emscripten's dependencies or from elsewhere; test-web.sh checks for them.
WEB_PACKAGES=(emscripten python3)
WEB_TEST_PACKAGES=(chromium)
# What building the game for Windows (scripts/windows.sh) needs beyond
# GAME_PACKAGES, with which the glyph atlas is made natively: the
# cross-compiler, the tools that draw the icon from the SVG, and zip.
WINDOWS_PACKAGES=(mingw-w64 librsvg2-bin imagemagick zip)
# What testing it under Wine in Xvfb (scripts/test-windows.sh) needs beyond
# that: Wine, key events sent as a player's, unzip to list the zip, and the
# X server, X libraries and GoogleTest of the window tests; and the locales
# that Wine takes the user's display languages from (WINDOWS_TEST_LOCALES).
WINDOWS_TEST_PACKAGES=(wine wine64 xdotool unzip xvfb libgtest-dev libx11-dev libxtst-dev
  libxdamage-dev)
WINDOWS_TEST_LOCALES=(en_US.UTF-8 ja_JP.UTF-8 fr_FR.UTF-8)
