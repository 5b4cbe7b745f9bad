#!/usr/bin/env bash
# Fuzzes the whole program on the test kit with libFuzzer (clang) for a while:
# inputs are key snapshots, random results and a failing kit call, and a
# broken rule or a sanitizer's finding is a crash. A crash's input is left in
# build/fuzz/ and belongs in tests/fuzz/regressions once fixed. Then the
# replay reader, a third as long, from the suite's replays: a text it takes
# must read the same once written back.
#   scripts/fuzz.sh [SECONDS]   (60 unless given)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
seconds="${1:-60}"

install_missing "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}" clang libclang-rt-14-dev
build="$root/build/fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINIGAME_FUZZ=ON \
  > /dev/null
cmake --build "$build" -j "$(nproc)" --target minigame_fuzz minigame_replay_fuzz
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/fuzz/regressions/* "$corpus/"
cd "$build"
./tests/minigame_fuzz -max_total_time="$seconds" -max_len=3000 -print_final_stats=1 "$corpus"
replays="$build/replay-corpus"
mkdir -p "$replays"
cp "$root"/tests/data/*.keys "$root"/tests/web/*.keys "$replays/"
./tests/minigame_replay_fuzz -max_total_time="$((seconds / 3 + 1))" -max_len=4096 \
  -print_final_stats=1 "$replays"
