#!/usr/bin/env bash
# Checks that the same sources give the same bytes: the Debian package, the
# browser's folder with its zip, and the Windows zip, each built twice by
# Debian's reprotest
# from a copy of the committed tree (HEAD), the second time in another
# folder, with another umask, locale, time zone, clock, home, PATH, kernel
# name, CPU count and environment. It takes a while (six builds):
# scripts/test.sh does not run it.
#   --deb      only the Debian package
#   --web      only the browser's folder and zip
#   --windows  only the Windows zip
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

deb=yes
web=yes
windows=yes
for option in "$@"; do
  case "$option" in
    --deb) web=no; windows=no ;;
    --web) deb=no; windows=no ;;
    --windows) deb=no; web=no ;;
    *) echo "usage: $0 [--deb | --web | --windows]" >&2; exit 2 ;;
  esac
done

install_missing "${GAME_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${REPRO_PACKAGES[@]}"
out="$root/build/reproducible"
src="$out/minigame"
rm -rf "$out"
mkdir -p "$src"
git -C "$root" archive HEAD | tar -C "$src" -xf -
# The time the sources carry, for what does not take it from
# debian/changelog as dpkg-buildpackage does (the zips' entries): the copy
# has no history.
SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct)"
export SOURCE_DATE_EPOCH

# Every variation reprotest has but three that need what this machine has
# not: other users to build as (user_group), FUSE (fileordering) and a
# hostname of the build's own (domain_host).
variations=+all,-user_group,-fileordering,-domain_host
# diffoscope's report, where two builds differ.
reprotest_options=(--variations="$variations" --min-cpus=1 --verbosity=1
  --diffoscope-arg=--text="$out/differences.txt")

run() {
  local what="$1"
  shift
  echo "reprotest: $what"
  local started=$SECONDS
  if ! reprotest "${reprotest_options[@]}" "$@" > "$out/$what.log" 2>&1; then
    tail -n 40 "$out/$what.log"
    [ ! -s "$out/differences.txt" ] || head -n 80 "$out/differences.txt"
    echo "reprotest: $what is not reproducible, or did not build (see $out/$what.log)"
    exit 1
  fi
  grep -E '^[0-9a-f]{64}  ' "$out/$what.log" | sed "s/^/$what: /" || true
  echo "reprotest: $what reproducible, in $((SECONDS - started)) s"
}

if [ "$deb" = yes ]; then
  if ! (cd "$src" && dpkg-checkbuilddeps > /dev/null 2>&1); then
    "${AS_ROOT[@]}" apt-get update -q > /dev/null
    "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q "$src" > /dev/null
  fi
  run deb --build-command 'dpkg-buildpackage -b -us -uc > /dev/null' "$src" '../*.deb' -- null
fi

if [ "$web" = yes ]; then
  install_missing "${WEB_PACKAGES[@]}" librsvg2-bin zip
  run web --build-command 'scripts/web.sh --build-only --zip > /dev/null' "$src" 'build/web/*' \
    -- null
fi

if [ "$windows" = yes ]; then
  install_missing "${WINDOWS_PACKAGES[@]}"
  run windows --build-command 'scripts/windows.sh > /dev/null' "$src" \
    'build/windows/minigame-windows-x64.zip' -- null
fi
