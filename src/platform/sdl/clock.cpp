// The SDL host's clock: SDL's performance counter, and sleeping without
// spinning.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/core/host.h"
#include "platform/core/pace/ticks.h"
#include "platform/sdl/host_state.h"

namespace kit::host {

std::uint64_t TicksPerSecond() {
  return SDL_GetPerformanceFrequency();
}

std::uint64_t Now() {
  return SDL_GetPerformanceCounter();
}

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

std::chrono::nanoseconds TimeUntil(std::uint64_t tick) {
  const std::uint64_t now = SDL_GetPerformanceCounter();
  const std::uint64_t left =
      tick > now ? ConvertTicks(tick - now, SDL_GetPerformanceFrequency(), kNanosecondsPerSecond)
                 : 0;
  return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(left));
}

}  // namespace

// On X11 the sleep watches the display's connection and the instance lock
// (see x11_watch.h); if something comes, the rest of the time is slept out
// all the same.
void SleepUntil(std::uint64_t tick) {
  std::chrono::nanoseconds time = TimeUntil(tick);
  if (time.count() <= 0) {
    return;
  }
  std::optional<sdl::HostSession>& host = sdl::TheHost();
  if (host && host->watch) {
    if (host->watch->SleepWatching(time, host->lock.Socket())) {
      host->pump.SleptQuietly();
      return;
    }
    time = TimeUntil(tick);
  }
  std::this_thread::sleep_for(time);
}

void LetWaitingWorkRun() {}

}  // namespace kit::host
