// The SDL host's clock: SDL's performance counter, and sleeping without
// spinning.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/core/host.h"
#include "platform/sdl/host_state.h"

namespace kit::host {

std::uint64_t TicksPerSecond() {
  return SDL_GetPerformanceFrequency();
}

std::uint64_t Now() {
  return SDL_GetPerformanceCounter();
}

namespace {

std::chrono::nanoseconds TimeUntil(std::uint64_t tick) {
  const std::uint64_t now = SDL_GetPerformanceCounter();
  return std::chrono::nanoseconds(
      tick > now ? (tick - now) * 1'000'000'000 / SDL_GetPerformanceFrequency() : 0);
}

}  // namespace

// On X11 the sleep watches the display's connection and the instance lock;
// if something comes, the rest of the time is slept out all the same.
void SleepUntil(std::uint64_t tick) {
  std::chrono::nanoseconds time = TimeUntil(tick);
  if (time.count() <= 0) {
    return;
  }
  std::optional<sdl::HostSession>& host = sdl::TheHost();
  if (sdl::X11Link* link = host ? host->Link() : nullptr) {
    if (link->SleepWatching(time, host->lock.Socket())) {
      host->pump.SleptQuietly();
      return;
    }
    time = TimeUntil(tick);
  }
  std::this_thread::sleep_for(time);
}

void LetWaitingWorkRun() {}

}  // namespace kit::host
