// Reading the input late in the frame where vsync is the clock.
#pragma once

#include <array>
#include <cstdint>

namespace kit {

// Where a present waits for the display's refresh, it returns just after
// one. A frame that then reads its input at once shows that input only at
// the refresh after next: a frame and a half late on average. Sleeping until
// shortly before the next refresh, then reading the input and drawing, shows
// it at the next one.
//
// How shortly is the margin: the most a recent frame took from the end of its
// sleep to the call of its present (the sleep's overshoot and the frame's own
// work), plus a guard for what happens after the call. Each refresh that is
// missed all the same widens the guard by a step. Until kRememberedFrames
// (600) frames have been measured, the margin is at least a cautious quarter
// of a frame.
//
// Times are ticks of a monotonic counter; nothing here spins.
class VsyncWakeup {
 public:
  VsyncWakeup(std::uint64_t ticksPerSecond, std::uint32_t refreshHz);

  // The present returned at presentReturned: the tick to sleep until before
  // the next frame begins (presentReturned itself for no sleep).
  std::uint64_t WakeAt(std::uint64_t presentReturned);

  // What the last frame took: the sleep was to end at askedWake, ended at
  // woke, and the frame's present was called at presentCalled. A frame or
  // more (a wait while the window was inactive) is not counted.
  void Measure(std::uint64_t askedWake, std::uint64_t woke, std::uint64_t presentCalled);

  std::uint64_t MarginTicks() const;

  // How many frames back the longest frame is remembered: ten seconds' worth.
  static constexpr std::size_t kRememberedFrames = 600;

 private:
  std::uint64_t period_;
  std::uint64_t guard_;
  std::uint64_t guardStep_;
  std::uint64_t lastReturn_ = 0;
  std::array<std::uint64_t, kRememberedFrames> costs_{};
  std::size_t next_ = 0;
};

}  // namespace kit
