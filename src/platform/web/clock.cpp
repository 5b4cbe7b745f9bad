// The web host's clock: the page's animation frames while the picture
// moves, a timer while it stands still.
//
// A frame after one that changed the canvas runs in an animation frame, so
// that what it draws goes out with the display's next step. Its time is the
// start of that animation frame, which every frame of one refresh shares,
// so the pacer sees the display's steps and not the jitter of when the page
// got to run. A frame after one that changed nothing waits on a timer
// instead and runs at the time it woke: asking for animation frames keeps
// the page's renderer and the browser's compositor busy every refresh,
// which costs a still picture more than its own frames do. What such a
// frame draws goes out with the next refresh.
#include <algorithm>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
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
  const double dueMs = static_cast<double>(tick) / kTicksPerMs;
  const double wokeMs = host.lastShowPut ? browser::WaitForAnimationFrame(dueMs - kEarlyWakeMs)
                                         : browser::WaitForTime(dueMs);
  // An animation frame's start may lie before the time a timer woke the
  // frame before it; the loop's clock never goes back.
  host.frameStartMs = std::max(host.frameStartMs, wokeMs);
}

void LetWaitingWorkRun() {
  browser::Yield();
}

}  // namespace kit::host
