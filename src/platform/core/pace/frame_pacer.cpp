#include "platform/core/pace/frame_pacer.h"

namespace kit {
namespace {

// A present this close before its deadline counts as held by vsync.
constexpr std::uint64_t kVsyncSlackDivisor = 2000;  // half a millisecond

}  // namespace

// At full speed a span is a hundred seconds of sixty frames each: the
// deadlines are those of one second's sixty, to the tick.
FramePacer::FramePacer(std::uint64_t ticksPerSecond, std::uint32_t framesPerSecond,
                       bool followVsync, std::uint32_t speedPercent)
    : ticksPerSpan_(ticksPerSecond * kFullSpeedPercent),
      framesPerSpan_(std::uint64_t{framesPerSecond} * speedPercent),
      followVsync_(followVsync && speedPercent == kFullSpeedPercent),
      vsyncSlackTicks_(ticksPerSecond / kVsyncSlackDivisor) {}

std::uint64_t FramePacer::Deadline(std::uint64_t k) const {
  return anchor_ + k * ticksPerSpan_ / framesPerSpan_;
}

void FramePacer::StartAt(std::uint64_t now) {
  started_ = true;
  anchor_ = now;
  frame_ = 0;
}

std::uint64_t FramePacer::WaitUntil(std::uint64_t now) {
  if (!started_) {
    StartAt(now);
    return now;
  }
  const std::uint64_t next = Deadline(frame_ + 1);
  const std::uint64_t period = ticksPerSpan_ / framesPerSpan_;
  if ((followVsync_ && now + vsyncSlackTicks_ >= next) || now >= next + period) {
    StartAt(now);
    return now;
  }
  // A span of deadlines is exactly ticksPerSpan_, so the anchor moves by
  // whole spans and the fraction never accumulates an error.
  if (++frame_ == framesPerSpan_) {
    anchor_ += ticksPerSpan_;
    frame_ = 0;
  }
  return now < next ? next : now;
}

}  // namespace kit
