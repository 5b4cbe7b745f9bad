#!/usr/bin/env bash
# What a player far away waits for: the game across a real ssh -X (Debian's
# OpenSSH, sshd on 127.0.0.1 in a network namespace of its own), its
# pictures reaching the player's Xvfb over a link held to 1 and to 16
# Mbit/s, with ssh's compression (-C) and without. Judged on the player's
# X server alone (bench/ssh_link.cpp), so that any build of the game is
# measured alike, however it draws.
#   bench/ssh_link.sh [SECONDS] [GAME...]
# SECONDS (30 unless given) is the span measured on the game screen. Each
# GAME, a minigame binary, is measured in turn at each link (default:
# MINIGAME_BENCH_BINARY, else the release build's own), so that builds
# stand side by side in one run.
#
# For each: the bytes across the link until the menu stands whole at start
# and the time that takes from ssh's start; the time from Enter until the
# game screen stands whole; the bytes and frames a second on the game
# screen; the time from Esc until the menu stands whole again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
seconds="${1:-30}"
shift || true
links=("125000 1 Mbit/s" "2000000 16 Mbit/s")

install_missing "${GAME_PACKAGES[@]}" xvfb xauth openssh-server openssh-client pkg-config \
  libx11-dev libxtst-dev libxdamage-dev libgtest-dev
build="$root/build/release"
configure_release "$build" > /dev/null
cmake --build "$build" -j "$(nproc)" --target minigame minigame-bench-relay \
  minigame-bench-ssh > /dev/null
games=("$@")
if [ ${#games[@]} -eq 0 ]; then
  games=("${MINIGAME_BENCH_BINARY:-$build/minigame}")
fi

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" | head -n 1; }
seconds_of() { awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "$(date '+%Y-%m-%d %H:%M'), load average $(cut -d' ' -f1-3 /proc/loadavg), ${seconds} s on the game screen"
for game in "${games[@]}"; do
  echo "game: $game"
done
echo
printf '%-9s %-7s %-5s %12s %9s %10s %12s %8s %9s %5s\n' link ssh game "menu bytes" "menu s" \
  "→ game s" "game B/s" "game fps" "→ menu s" exit
for link in "${links[@]}"; do
  read -r rate name <<< "$link"
  for compress in "" -C; do
    for i in "${!games[@]}"; do
      # shellcheck disable=SC2086  # no option, or -C
      out="$(MINIGAME_BENCH_BINARY="${games[$i]}" "$build/bench/minigame-bench-ssh" "$rate" \
        "$seconds" $compress)" || true
      if [ -n "$(echo "$out" | field menu_bytes)" ]; then
        printf '%-9s %-7s %-5s %12s %9s %10s %12s %8s %9s %5s\n' "$name" "-X $compress" "$((i + 1))" \
          "$(echo "$out" | field menu_bytes)" \
          "$(seconds_of "$(echo "$out" | field start_menu_ms)")" \
          "$(seconds_of "$(echo "$out" | field enter_game_ms)")" \
          "$(echo "$out" | field game_bytes_per_s)" "$(echo "$out" | field game_fps)" \
          "$(seconds_of "$(echo "$out" | field esc_menu_ms)")" "$(echo "$out" | field status)"
      else
        printf '%-9s %-7s %-5s %s\n' "$name" "-X $compress" "$((i + 1))" "$out"
      fi
    done
  done
done
