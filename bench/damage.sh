#!/usr/bin/env bash
# What sending only what changed saves, measured side by side in one run on
# the pixel paths (the ones the kit takes without a GPU), each
# program on an Xvfb of its own: the game as it ships, the same game
# drawing and sending every frame whole (MINIGAME_BENCH_WHOLE=1, as before),
# and the floor, a program that clears and presents the whole window 60
# times a second.
#   bench/damage.sh [SECONDS]   (each span measured; 20 unless given)
#
# 1. CPU of each program and its X server together (/proc/PID/task/*/schedstat),
#    and how often each program wakes (its voluntary context switches), on the
#    game screen and on the three that stand still: the menu, the tutorial
#    page and game over.
# 2. Bytes sent to an X server without MIT-SHM, through a counting relay on
#    127.0.0.1 (as ssh -X or a remote desktop carries them).
# 3. The same across a link held to 16 Mbit/s: frames shown a second on the
#    game screen, and how soon a key's change on the menu is shown.
# 4. The OpenGL path (where there is a GPU; Mesa's llvmpipe here): CPU and
#    memory of the game beside the same game sending every frame whole.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
seconds="${1:-20}"
lead=3                     # seconds each program runs before the span
run=$((seconds + lead + 3))
link_bytes_per_s=2000000   # 16 Mbit/s

install_missing "${GAME_PACKAGES[@]}" xvfb pkg-config libx11-dev libxtst-dev libxdamage-dev
build="$root/build/release"
configure_release "$build" > /dev/null
cmake --build "$build" -j "$(nproc)" --target minigame-bench-window minigame-bench-floor \
  minigame-bench-relay minigame-bench-keys > /dev/null
bin="$build/bench"
scratch="$(mktemp -d)"
started=()
trap 'kill "${started[@]}" 2> /dev/null; rm -rf "$scratch"' EXIT

# Starts an Xvfb with the given extra options; sets display and server.
start_xvfb() {
  local fd_file="$scratch/display.$RANDOM"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "$@" 3> "$fd_file" \
    > /dev/null 2>&1 &
  server=$!
  started+=("$server")
  until [ -s "$fd_file" ]; do sleep 0.05; done
  display="$(cat "$fd_file")"
}

cpu_ns() {  # the run time of every thread of the processes given
  local total=0 pid task
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*/schedstat; do
      total=$((total + $(cut -d' ' -f1 "$task" 2> /dev/null || echo 0)))
    done
  done
  echo "$total"
}

wakeups() {  # the times the processes given slept and woke: every thread's voluntary switches
  local total=0 pid task
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*/status; do
      total=$((total + $(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "$task" 2> /dev/null || echo 0)))
    done
  done
  echo "$total"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" | head -n 1; }

# The three programs for a screen: name and command line.
programs() {
  echo "game|$bin/minigame-bench-window $run $1"
  echo "whole|env MINIGAME_BENCH_WHOLE=1 $bin/minigame-bench-window $run $1"
  echo "floor|$bin/minigame-bench-floor window $run surface"
}

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo
echo "1. CPU of the program and its X server together, ${seconds} s (% of a core; ratio to the floor),"
echo "   and the program's wake-ups a second (its voluntary context switches); awake: the game with"
echo "   a key no screen reads held throughout, so that every frame runs, as before still screens slept"
for screen in game still tutorial gameover; do
  declare -A program_pid=() server_pid=() before=() woke=()
  while IFS='|' read -r name command; do
    start_xvfb
    DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software $command \
      > "$scratch/$name.out" 2>&1 &
    program_pid[$name]=$!
    server_pid[$name]=$server
  done < <(programs "$screen"; echo "awake|env MINIGAME_BENCH_AWAKE=1 $bin/minigame-bench-window $run $screen")
  sleep "$lead"
  for name in game awake whole floor; do
    before[$name]="$(cpu_ns "${program_pid[$name]}" "${server_pid[$name]}")"
    woke[$name]="$(wakeups "${program_pid[$name]}")"
  done
  sleep "$seconds"
  declare -A used=()
  for name in game awake whole floor; do
    used[$name]=$(($(cpu_ns "${program_pid[$name]}" "${server_pid[$name]}") - ${before[$name]}))
    woke[$name]=$(($(wakeups "${program_pid[$name]}") - ${woke[$name]}))
  done
  wait "${program_pid[@]}" || true
  kill "${server_pid[@]}" 2> /dev/null || true
  percent() { awk -v ns="$1" -v s="$seconds" 'BEGIN { printf "%.3f", ns / 1e7 / s }'; }
  per_s() { awk -v n="$1" -v s="$seconds" 'BEGIN { printf "%.1f", n / s }'; }
  printf '   %-9s game %6s %%   awake %6s %%   whole frames %6s %%   floor %6s %%   game ×%s, awake ×%s, whole ×%s\n' \
    "$screen" "$(percent "${used[game]}")" "$(percent "${used[awake]}")" \
    "$(percent "${used[whole]}")" "$(percent "${used[floor]}")" \
    "$(ratio "${used[game]}" "${used[floor]}")" "$(ratio "${used[awake]}" "${used[floor]}")" \
    "$(ratio "${used[whole]}" "${used[floor]}")"
  printf '   %-9s wake-ups a second: game %s, awake %s, whole frames %s, floor %s\n' \
    "" "$(per_s "${woke[game]}")" "$(per_s "${woke[awake]}")" "$(per_s "${woke[whole]}")" \
    "$(per_s "${woke[floor]}")"
  unset program_pid server_pid before used woke
done

echo
echo "   A key on the still menu, from an X client beside the game to the change it makes reaching"
echo "   the server (both on the server's clock), twice a second for ${seconds} s:"
declare -A key_pid=() key_server=()
for name in asleep awake; do
  start_xvfb
  awake_flag=0
  [ "$name" = awake ] && awake_flag=1
  DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software MINIGAME_BENCH_AWAKE=$awake_flag \
    "$bin/minigame-bench-window" "$run" still > /dev/null 2>&1 &
  key_pid[$name]=$!
  key_server[$name]=$display
done
sleep "$lead"
for name in asleep awake; do
  DISPLAY=":${key_server[$name]}" "$bin/minigame-bench-keys" "$seconds" > "$scratch/keys-$name.out" &
done
wait "${key_pid[@]}" || true
for name in asleep awake; do
  printf '   %-7s %s ms (median), %s ms at most, of %s keys\n' \
    "$([ "$name" = asleep ] && echo "game" || echo "awake")" \
    "$(field key_to_server_p50_ms < "$scratch/keys-$name.out")" \
    "$(field key_to_server_max_ms < "$scratch/keys-$name.out")" \
    "$(field keys < "$scratch/keys-$name.out")"
done
echo "   (awake: a key no screen reads held throughout, so that every frame runs, as before the"
echo "   still screens slept)"

# Runs the three programs for a screen through relays to X servers without
# MIT-SHM, the link held to the rate given (0: not held); leaves each one's
# output in $scratch/NAME.out and the relay's in $scratch/NAME.relay.
through_relays() {
  local screen="$1" rate="$2" pids=()
  while IFS='|' read -r name command; do
    start_xvfb -extension MIT-SHM
    local port=$((6100 + display))
    "$bin/minigame-bench-relay" "$port" "/tmp/.X11-unix/X$display" "$rate" \
      > "$scratch/$name.relay" &
    started+=("$!")
    sleep 0.2
    DISPLAY="127.0.0.1:$((port - 6000))" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software \
      $command > "$scratch/$name.out" 2>&1 &
    pids+=("$!")
  done < <(programs "$screen")
  wait "${pids[@]}" || true
}

# Bytes a second over the span (the seconds after the lead), and in the
# worst second after the first.
bytes_per_s() {
  awk -v from="$lead" -v to="$((lead + seconds))" -F'[= ]' \
    '$2 >= from && $2 < to { sum += $4; n++ } END { printf "%.0f", (n ? sum / n : 0) }' "$1"
}
worst_after_first() {
  awk -F'[= ]' '$2 >= 1 && $4 > most { most = $4 } END { printf "%d", most }' "$1"
}

echo
echo "2. Bytes a second to an X server without MIT-SHM, through a relay on 127.0.0.1"
for screen in game still; do
  through_relays "$screen" 0
  g="$(bytes_per_s "$scratch/game.relay")"
  w="$(bytes_per_s "$scratch/whole.relay")"
  f="$(bytes_per_s "$scratch/floor.relay")"
  printf '   %-9s game %10s   whole frames %10s   floor %10s   game ×%s of the floor' \
    "$screen" "$g" "$w" "$f" "$(ratio "$g" "$f")"
  [ "$screen" = still ] && printf ', worst second after the first %s' \
    "$(worst_after_first "$scratch/game.relay")"
  echo
done

echo
echo "3. Across a link held to $((link_bytes_per_s * 8 / 1000000)) Mbit/s"
through_relays game "$link_bytes_per_s"
printf '   game screen: game %s frames a second, whole frames %s, floor %s\n' \
  "$(field fps < "$scratch/game.out")" "$(field fps < "$scratch/whole.out")" \
  "$(field fps < "$scratch/floor.out")"
through_relays menu "$link_bytes_per_s"
for name in game whole; do
  printf '   menu, %-5s a key'"'"'s change shown after %s ms (median), %s ms at most, of %s keys; %s frames a second\n' \
    "$name:" "$(field key_shown_p50_ms < "$scratch/$name.out")" \
    "$(field key_shown_max_ms < "$scratch/$name.out")" "$(field keys < "$scratch/$name.out")" \
    "$(field fps < "$scratch/$name.out")"
done

echo
echo "4. The OpenGL path, ${seconds} s on the game screen: the game beside the same game sending every frame whole"
declare -A gl_pid=() gl_server=() gl_before=() gl_used=()
for name in game whole; do
  start_xvfb
  whole_flag=0
  [ "$name" = whole ] && whole_flag=1
  DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl MINIGAME_BENCH_WHOLE=$whole_flag \
    "$bin/minigame-bench-window" "$run" game > "$scratch/gl-$name.out" 2>&1 &
  gl_pid[$name]=$!
  gl_server[$name]=$server
done
sleep "$lead"
for name in game whole; do gl_before[$name]="$(cpu_ns "${gl_pid[$name]}" "${gl_server[$name]}")"; done
sleep "$seconds"
for name in game whole; do
  gl_used[$name]=$(($(cpu_ns "${gl_pid[$name]}" "${gl_server[$name]}") - ${gl_before[$name]}))
done
wait "${gl_pid[@]}" || true
for name in game whole; do
  printf '   %-6s CPU with its X server %6s %% of a core, peak RSS %s kB, %s frames a second\n' \
    "$name" "$(awk -v ns="${gl_used[$name]}" -v s="$seconds" 'BEGIN { printf "%.2f", ns / 1e7 / s }')" \
    "$(field peak_rss_kb < "$scratch/gl-$name.out")" "$(field fps < "$scratch/gl-$name.out")"
done
