#!/usr/bin/env bash
# Builds the game and runs every test.
#   --werror    treat compiler warnings as errors
#   --sanitize  build and run under AddressSanitizer and UndefinedBehaviorSanitizer
#   --repeat N [web] [window] [windows]
#               after a run of this script, run the browser tests, the tests
#               in real windows and the Windows tests (or those named) N times
#               more without building, and count the runs that failed
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

usage="usage: $0 [--werror] [--sanitize] | --repeat N [web] [window] [windows]"
werror=OFF
sanitize=OFF
repeat=0
if [ "${1:-}" = --repeat ]; then
  repeat="${2:-}"
  [[ "$repeat" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
  shift 2
  suites=("$@")
  [ ${#suites[@]} -gt 0 ] || suites=(web window windows)
  for suite in "${suites[@]}"; do
    [[ "$suite" =~ ^(web|window|windows)$ ]] || { echo "$usage" >&2; exit 2; }
  done
  set --
fi
for option in "$@"; do
  case "$option" in
    --werror) werror=ON ;;
    --sanitize) sanitize=ON ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

build="$root/build/test"
if [ "$sanitize" = ON ]; then
  build="$root/build/sanitize"
fi

# The tests whose outcome could depend on timing, run again and again with
# no build between: a run that fails shows its output and counts.
if [ "$repeat" -gt 0 ]; then
  declare -A failed=()
  for suite in "${suites[@]}"; do
    case "$suite" in
      web) run=(bash "$root/scripts/test-web.sh" --again) ;;
      window) run=(ctest --test-dir "$build" --output-on-failure
                   -R 'RealWindow|FullScreen|Relaunch|Scaled|InstalledGameRuns|Speed|WindowIcon') ;;
      windows) run=(bash "$root/scripts/test-windows.sh" --again) ;;
    esac
    failed[$suite]=0
    for ((i = 1; i <= repeat; ++i)); do
      echo "== $suite, run $i of $repeat"
      "${run[@]}" || failed[$suite]=$((failed[$suite] + 1))
    done
  done
  status=0
  for suite in "${suites[@]}"; do
    echo "$suite: $((repeat - failed[$suite])) of $repeat runs passed"
    [ "${failed[$suite]}" -eq 0 ] || status=1
  done
  exit "$status"
fi

install_missing "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMINIGAME_WERROR="$werror" -DMINIGAME_SANITIZE="$sanitize"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
[ "$sanitize" = ON ] || bash "$root/scripts/test-web.sh" "$@"  # the web kit in a real browser
[ "$sanitize" = ON ] || bash "$root/scripts/test-windows.sh" "$@"  # the Windows build under Wine
