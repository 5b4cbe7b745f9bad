#include "platform/core/pace/frame_pacer.h"

namespace kit {
namespace {

// A present this close before its deadline counts as held by vsync.
constexpr std::uint64_t kVsyncSlackDivisor = 2000;  // half a millisecond

}  // namespace

FramePacer::FramePacer(std::uint64_t ticksPerSecond, std::uint32_t framesPerSecond,
                       bool followVsync)
    : ticksPerSecond_(ticksPerSecond),
      framesPerSecond_(framesPerSecond),
      followVsync_(followVsync),
      vsyncSlackTicks_(ticksPerSecond / kVsyncSlackDivisor) {}

std::uint64_t FramePacer::Deadline(std::uint64_t k) const {
  return anchor_ + k * ticksPerSecond_ / framesPerSecond_;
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
  const std::uint64_t period = ticksPerSecond_ / framesPerSecond_;
  if ((followVsync_ && now + vsyncSlackTicks_ >= next) || now >= next + period) {
    StartAt(now);
    return now;
  }
  // One second of deadlines is exactly ticksPerSecond_, so the anchor moves
  // by whole seconds and the fraction never accumulates an error.
  if (++frame_ == framesPerSecond_) {
    anchor_ += ticksPerSecond_;
    frame_ = 0;
  }
  return now < next ? next : now;
}

}  // namespace kit
