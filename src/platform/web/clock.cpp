// The web host's clock: the page's animation frames. The loop's time is the
// start of the animation frame it runs in, which every frame of one refresh
// shares, so the pacer sees the display's steps and not the jitter of when
// the page got to run.
#include "platform/core/host.h"
#include "platform/core/state.h"
#include "platform/web/browser.h"
#include "platform/web/host_state.h"

namespace kit::host {
namespace {

// Microseconds of the page's clock.
constexpr std::uint64_t kTicksPerSecond = 1'000'000;
constexpr double kTicksPerMs = 1'000;
// A frame is due at the first animation frame that starts no earlier than a
// quarter of a frame before its deadline: at 60 Hz every animation frame,
// though each starts a little before or after its deadline; at 120 Hz every
// second one; at 144 Hz two or three, 60 in every second.
constexpr double kEarlyWakeMs = 1'000.0 / kFramesPerSecond / 4;

}  // namespace

std::uint64_t TicksPerSecond() {
  return kTicksPerSecond;
}

std::uint64_t Now() {
  return static_cast<std::uint64_t>(web::TheHost()->frameStartMs * kTicksPerMs);
}

void SleepUntil(std::uint64_t tick) {
  web::HostSession& host = *web::TheHost();
  host.frameStartMs =
      browser::WaitForAnimationFrame(static_cast<double>(tick) / kTicksPerMs - kEarlyWakeMs);
}

void LetWaitingWorkRun() {
  browser::Yield();
}

}  // namespace kit::host
