// Holding the frame rate at 60 per second on any display.
#pragma once

#include <cstdint>

namespace kit {

// The speeds the game plays at, in percent of its frame rate.
inline constexpr std::uint32_t kFullSpeedPercent = 100;
inline constexpr std::uint32_t kSlowestSpeedPercent = 50;

// Decides, after each present, how long to wait before the next frame may
// begin. Times are ticks of a monotonic counter. The schedule is a running
// deadline kept as an exact fraction of the counter's rate, so it does not
// drift; after a stall of more than a frame it starts afresh instead of
// bursting to catch up. It only ever asks to sleep, never to spin.
//
// With followVsync, presents that already come about one frame apart are
// the clock: a display refreshing at about 60 Hz with working vsync then
// gives one frame per refresh, and the pacer steps in only when a present
// returns early (a hidden window, or a faster display).
//
// At a speed below 100 percent the frames come at that share of the rate,
// each frame the same as at full speed: a slower game, not a different one.
// The display's refresh is then never the clock.
class FramePacer {
 public:
  FramePacer(std::uint64_t ticksPerSecond, std::uint32_t framesPerSecond, bool followVsync,
             std::uint32_t speedPercent = kFullSpeedPercent);

  // The tick to sleep until after a present that returned at now: now itself
  // when there is nothing to wait for.
  std::uint64_t WaitUntil(std::uint64_t now);

  // Starts the schedule afresh, as after a stall: the frame that begins now
  // is followed by the next a frame later.
  void StartAt(std::uint64_t now);

 private:
  // The k-th deadline after the anchor, rounded down to a tick.
  std::uint64_t Deadline(std::uint64_t k) const;

  // The rate as whole frames over whole ticks: framesPerSpan_ frames take
  // exactly ticksPerSpan_ (a hundred seconds of the speed's frames).
  std::uint64_t ticksPerSpan_;
  std::uint64_t framesPerSpan_;
  bool followVsync_;
  std::uint64_t vsyncSlackTicks_;
  bool started_ = false;
  std::uint64_t anchor_ = 0;
  std::uint64_t frame_ = 0;  // deadlines passed since the anchor, below framesPerSpan_
};

}  // namespace kit
