#include "platform/core/pace/vsync_wakeup.h"

#include <algorithm>

namespace kit {
namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
// What the guard starts at, and widens by with each missed refresh.
constexpr std::uint64_t kGuardUs = 1000;
constexpr std::uint64_t kGuardStepUs = 500;
// A present that returns this many periods after the one before missed a
// refresh.
constexpr std::uint64_t kMissedNumerator = 3;
constexpr std::uint64_t kMissedDenominator = 2;

}  // namespace

VsyncWakeup::VsyncWakeup(std::uint64_t ticksPerSecond, std::uint32_t refreshHz)
    : period_(ticksPerSecond / refreshHz),
      guard_(ticksPerSecond * kGuardUs / kMicrosecondsPerSecond),
      guardStep_(ticksPerSecond * kGuardStepUs / kMicrosecondsPerSecond) {
  // Until frames have been measured, a quarter of a frame is assumed: safe,
  // and still far later than reading at once.
  costs_.fill(period_ / 4);
}

std::uint64_t VsyncWakeup::MarginTicks() const {
  return *std::max_element(costs_.begin(), costs_.end()) + guard_;
}

std::uint64_t VsyncWakeup::WakeAt(std::uint64_t presentReturned) {
  if (lastReturn_ != 0 &&
      (presentReturned - lastReturn_) * kMissedDenominator > period_ * kMissedNumerator) {
    // The margin would never grow past half a frame: beyond that the late
    // read gains nothing over reading at once.
    guard_ = std::min(guard_ + guardStep_, period_ / 2);
  }
  lastReturn_ = presentReturned;
  const std::uint64_t margin = MarginTicks();
  return margin >= period_ ? presentReturned : presentReturned + period_ - margin;
}

void VsyncWakeup::Measure(std::uint64_t askedWake, std::uint64_t woke,
                          std::uint64_t presentCalled) {
  const std::uint64_t overshoot = woke > askedWake ? woke - askedWake : 0;
  const std::uint64_t work = presentCalled > woke ? presentCalled - woke : 0;
  // A frame or more is no frame's cost but a wait between frames (an
  // inactive window): the refresh is lost either way.
  if (overshoot + work >= period_) {
    return;
  }
  costs_[next_] = overshoot + work;
  next_ = (next_ + 1) % costs_.size();
}

}  // namespace kit
