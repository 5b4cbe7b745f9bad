#!/usr/bin/env bash
# Builds the Debian package as Debian builds it (dpkg-buildpackage, debhelper)
# from a copy of the committed tree (HEAD), checks it with lintian, installs it
# with apt-get, runs its autopkgtest (debian/tests) on this machine, starts
# the installed game under Xvfb through its desktop entry's Exec and closes
# it, then removes the package again. It changes the machine's installed
# packages, so continuous integration runs it, not scripts/test.sh. Run
# scripts/test.sh first: it builds the test that starts the installed game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
# MINIGAME_TEST_BUILD names another build of the tests than build/test.
tests="${MINIGAME_TEST_BUILD:-$root/build/test}/tests"
out="$root/build/deb"
src="$out/minigame"
# The package's default maintainer names the project at a mail host that is
# no real one; a packager sets their own (docs/packaging.md). That is the one
# finding allowed: lintian tags it in the control file and in the changelog.
allowed_lintian_tags=bogus-mail-host,bogus-mail-host-in-debian-changelog

install_missing "${DEB_PACKAGES[@]}"

# The committed tree, as a fresh clone has it: no build folders, nobody's
# uncommitted or untracked files, and the working tree itself stays clean.
rm -rf "$out"
mkdir -p "$src"
git -C "$root" archive HEAD | tar -C "$src" -xf -

if ! (cd "$src" && dpkg-checkbuilddeps > /dev/null 2>&1); then
  "${AS_ROOT[@]}" apt-get update -q > /dev/null
  "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q "$src" > /dev/null
fi
echo "Building the package in $src"
(cd "$src" && dpkg-buildpackage -b -us -uc > "$out/build.log" 2>&1) ||
  { tail -n 40 "$out/build.log"; exit 1; }
changes="$(ls "$out"/minigame_*.changes)"
deb="$(ls "$out"/minigame_*.deb)"

# Every check lintian has, down to information; only the allowed tags are
# let through, and shown.
echo "lintian $changes"
lintian --display-info --fail-on error,warning,info --suppress-tags "$allowed_lintian_tags" \
  "$changes"
lintian --fail-on none --tags "$allowed_lintian_tags" "$changes" | sed 's/^/allowed: /'

# The package's own tests (debian/tests), as Debian's CI runs them: on the
# installed package, here on this machine (autopkgtest's null server), which
# installs the package and the tests' dependencies.
echo "autopkgtest $deb"
autopkgtest --output-dir "$out/autopkgtest" "$deb" "$src" -- null > "$out/autopkgtest.log" 2>&1 ||
  { tail -n 60 "$out/autopkgtest.log"; exit 1; }
sed 's/^/autopkgtest: /' "$out/autopkgtest/summary"

echo "Installing $deb"
"${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" > /dev/null
trap '"${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q minigame > /dev/null' EXIT
id=io.github.minigame.minigame
status=0
for file in /usr/games/minigame /usr/share/man/man6/minigame.6.gz \
  "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
  "/usr/share/icons/hicolor/scalable/apps/$id.svg" "/usr/share/icons/hicolor/48x48/apps/$id.png" \
  /usr/share/doc/minigame/copyright; do
  if ! dpkg -L minigame | grep -q -x -F "$file"; then
    echo "not in the package: $file"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

# The desktop's menu starts the game by its entry's Exec, and by each of its
# actions' ("Play in English"), looked up in the PATH of a user's login
# session, which has /usr/games on Debian.
while read -r exec_line; do
  command="${exec_line%% *}"
  started="$("${AS_ROOT[@]}" runuser -l nobody -s /bin/sh -c "command -v '$command'" 2> /dev/null)" ||
    { echo "a user's PATH does not find Exec=$exec_line"; exit 1; }
  if [ "$started" != /usr/games/minigame ]; then
    echo "Exec=$exec_line starts $started, not the package's /usr/games/minigame"
    exit 1
  fi
done < <(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")
exec_line="$(sed -n '0,/^Exec=/s/^Exec=//p' "/usr/share/applications/$id.desktop")"
echo "Starting $started, as the desktop entry's Exec=$exec_line finds it"
MINIGAME_UNDER_TEST="$started" "$tests/installed_tests"
