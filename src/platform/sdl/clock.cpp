// The SDL host's clock: SDL's performance counter, and sleeping without
// spinning.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/core/host.h"

namespace kit::host {

std::uint64_t TicksPerSecond() {
  return SDL_GetPerformanceFrequency();
}

std::uint64_t Now() {
  return SDL_GetPerformanceCounter();
}

void SleepUntil(std::uint64_t tick) {
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (tick > now) {
    std::this_thread::sleep_for(
        std::chrono::nanoseconds((tick - now) * 1'000'000'000 / SDL_GetPerformanceFrequency()));
  }
}

void LetWaitingWorkRun() {}

}  // namespace kit::host
