#!/usr/bin/env bash
# Runs the benchmarks and prints their figures beside the floor's: an SDL
# program that only clears and presents the same window.
#   bench/run.sh [SECONDS]   (the span measured in a real window; 20 unless given)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
seconds="${1:-20}"

install_missing "${GAME_PACKAGES[@]}" xvfb
build="$root/build/release"
configure_release "$build" > /dev/null
cmake --build "$build" -j "$(nproc)" --target minigame-bench-frames minigame-bench-window \
  minigame-bench-floor > /dev/null
bin="$build/bench"
runtime="$(mktemp -d)"  # scratch: the X server's pid

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo
echo "1. CPU per frame, headless, vsync off (µs; ratio to the empty frame)"
for config in "dummy software" "offscreen opengl"; do
  set -- $config
  floor="$(SDL_VIDEODRIVER=$1 SDL_RENDER_DRIVER=$2 SDL_RENDER_VSYNC=0 "$bin/minigame-bench-floor" frames 3000)" || {
    echo "   $1/$2: does not run here"; continue; }
  empty="$(echo "$floor" | field median_us)"
  echo "   driver $1, path $(echo "$floor" | field path): empty frame median $empty, p90 $(echo "$floor" | field p90_us)"
  SDL_VIDEODRIVER=$1 SDL_RENDER_DRIVER=$2 SDL_RENDER_VSYNC=0 "$bin/minigame-bench-frames" 3000 |
    while read -r line; do
      screen="$(echo "$line" | sed -n 's/.*screen="\([^"]*\)".*/\1/p')"
      median="$(echo "$line" | field median_us)"
      printf '     %-10s median %7s  p90 %7s  ×%s  sent %s px a frame\n' \
        "$screen" "$median" "$(echo "$line" | field p90_us)" "$(ratio "$median" "$empty")" \
        "$(echo "$line" | field sent_px)"
    done
done

read -r display < <(
  exec 3> >(cat)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
  echo $! > "$runtime/xvfb.pid"
) || true
sleep 0.5
server="$(cat "$runtime/xvfb.pid")"
trap 'kill "$server" 2> /dev/null; rm -rf "$runtime"' EXIT
export DISPLAY=":$display" SDL_VIDEODRIVER=x11

launch() { MINIGAME_BENCH_T0="$(date +%s%N)" "$@"; }

# The two drawing paths: the one the kit takes here without a GPU (the
# window's surface) and the OpenGL one it takes on a GPU (here Mesa's
# llvmpipe), each beside a floor that draws the same way.
renderer_of() { [ "$1" = surface ] && echo software || echo opengl; }
for path in surface opengl; do
  echo
  echo "2.-5. In a real window under Xvfb, ${seconds} s on the game screen, $path path (the floor: an empty window drawn the same way)"
  game="$(SDL_RENDER_DRIVER="$(renderer_of $path)" launch "$bin/minigame-bench-window" "$seconds")"
  floor="$(launch "$bin/minigame-bench-floor" window "$seconds" "$path")"
  for name in cpu_per_s peak_rss_kb fps p1_ms p50_ms p99_ms within_2ms; do
    g="$(echo "$game" | field $name)"
    f="$(echo "$floor" | field $name)"
    printf '   %-12s game %10s   floor %10s   ×%s\n' "$name" "$g" "$f" "$(ratio "$g" "$f")"
  done
  starts() {
    for run in 1 2 3 4 5 6 7; do launch "$@" | field startup_ms; done | sort -n | sed -n 4p
  }
  g="$(SDL_RENDER_DRIVER="$(renderer_of $path)" starts "$bin/minigame-bench-window" 1)"
  f="$(starts "$bin/minigame-bench-floor" window 1 "$path")"
  printf '   %-12s game %10s   floor %10s   +%s ms (median of 7, exec to first present)\n' \
    startup_ms "$g" "$f" "$(awk -v a="$g" -v b="$f" 'BEGIN { printf "%.1f", a - b }')"
done
