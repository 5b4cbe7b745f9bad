#!/usr/bin/env bash
# Mutation testing, run by hand: applies each mutant of tests/mutants/mutants.txt
# (a one-line fault in the game or the kit) to a scratch copy of the project,
# builds it, runs the tests and prints which test noticed the fault. A mutant
# that survives shows a fault the suite cannot see.
#   scripts/mutants.sh [--head] [NAME...]
#     --head  mutate the last commit instead of the working tree's tracked files
#     NAME    only the mutants named (all unless given)
#
# The tests run in two rounds, the second only for a mutant the first missed:
# the game's and the kit's tests, then the real-window, scaling and packaging
# tests.
# The valgrind run (RealWindow.LeaksNothing...) is left out: it takes minutes
# and looks for leaks, which no mutant here adds. Each mutant takes from a
# few seconds to about two minutes on two cores.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"

from=worktree
names=()
for option in "$@"; do
  case "$option" in
    --head) from=head ;;
    -*) echo "usage: $0 [--head] [NAME...]" >&2; exit 2 ;;
    *) names+=("$option") ;;
  esac
done

install_missing "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
scratch="$(mktemp -d /tmp/minigame-mutants-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
src="$scratch/src"
build="$scratch/build"
mkdir -p "$src"
if [ "$from" = head ]; then
  git -C "$root" archive HEAD | tar -x -C "$src"
else
  (cd "$root" && git ls-files -z | tar --null -T - --ignore-failed-read -cf - 2>/dev/null) |
    tar -x -C "$src"
fi
mutants="$root/tests/mutants/mutants.txt"
jobs=2
slow='RealWindow|ScaledWindow|FullScreen|Relaunch|Packaging'
valgrind='LeaksNothing'

# The failing tests' names from ctest's summary, comma-separated.
failed_tests() {
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|SEGFAULT\|Subprocess aborted\|Exception\|Not Run\).*/\1/p' "$1" |
    paste -sd, -
}

# Runs a round of tests; prints the names of the failed ones, or nothing.
run_round() {
  local log="$scratch/ctest.log"
  if ctest --test-dir "$build" -j "$jobs" --timeout 300 "$@" > "$log" 2>&1; then
    return 0
  fi
  local failed
  failed="$(failed_tests "$log")"
  echo "${failed:-ctest failed, see its output}"
}

# Runs both rounds; prints what failed first, or nothing.
run_suite() {
  local failed
  failed="$(run_round -E "$slow")"
  if [ -z "$failed" ]; then
    failed="$(run_round -R "$slow" -E "$valgrind")"
  fi
  echo "$failed"
}

echo "building the unmutated copy in $scratch ..."
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$scratch/configure.log"
cmake --build "$build" -j "$jobs" > "$scratch/build.log" 2>&1 ||
  { tail -30 "$scratch/build.log"; echo "the unmutated copy does not build" >&2; exit 1; }
failed="$(run_suite)"
if [ -n "$failed" ]; then
  echo "the unmutated copy fails: $failed" >&2
  exit 1
fi

# One line per mutant: name, file, original line, replacement, separated by
# the ASCII unit separator, which no source line holds.
parsed="$scratch/mutants.parsed"
awk -v US=$'\x1f' '
  /^== / { if (name != "") { print name US file US before US after }
           name = substr($0, 4); sub(/:.*/, "", name); file = ""; before = ""; after = ""; next }
  /^#/ || /^$/ { next }
  name != "" && file == "" { file = $0; next }
  /^-/ { before = substr($0, 2); next }
  /^\+/ { after = substr($0, 2); next }
  END { if (name != "") print name US file US before US after }
' "$mutants" > "$parsed"

results=()
survivors=0
while IFS=$'\x1f' read -r name file before after; do
  if [ ${#names[@]} -gt 0 ] && ! printf '%s\n' "${names[@]}" | grep -qxF "$name"; then
    continue
  fi
  target="$src/$file"
  if [ ! -f "$target" ]; then
    results+=("$name|does not apply|no file $file")
    continue
  fi
  cp "$target" "$scratch/pristine"
  count="$(BEFORE="$before" awk '$0 == ENVIRON["BEFORE"] { n++ } END { print n + 0 }' "$target")"
  if [ "$count" != 1 ]; then
    results+=("$name|does not apply|the line occurs $count times in $file")
    continue
  fi
  BEFORE="$before" AFTER="$after" awk '{ print ($0 == ENVIRON["BEFORE"] ? ENVIRON["AFTER"] : $0) }' \
    "$scratch/pristine" > "$target"
  echo "mutant $name ..."
  if ! cmake --build "$build" -j "$jobs" > "$scratch/build.log" 2>&1; then
    results+=("$name|does not build|$(grep -m1 'error' "$scratch/build.log" || true)")
  else
    failed="$(run_suite)"
    if [ -n "$failed" ]; then
      results+=("$name|killed|$failed")
    else
      results+=("$name|SURVIVED|")
      survivors=$((survivors + 1))
    fi
  fi
  cp "$scratch/pristine" "$target"
done < "$parsed"

echo
printf '%-32s %-15s %s\n' mutant result "killed by"
for row in "${results[@]}"; do
  IFS='|' read -r name result by <<< "$row"
  printf '%-32s %-15s %s\n' "$name" "$result" "$by"
done
echo
echo "${#results[@]} mutants, $survivors survived"
