// Input latency on a display whose vsync is the clock, on a simulated clock:
// a 60 Hz display, presents that block until the refresh after their call,
// frames of varying cost, and sleeps that overshoot as real ones do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/core/pace/frame_pacer.h"
#include "platform/core/pace/vsync_wakeup.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 1'000'000'000;  // nanoseconds
constexpr double kMs = 1e6;
constexpr double kPeriod = kTicksPerSecond / 60.0;
constexpr int kTenMinutesOfFrames = 10 * 60 * 60;

// A frame's present must be called this long before a refresh to make it.
constexpr double kPresentLeadMs = 0.5;
// The present returns this long after the refresh it waited for.
constexpr double kPresentReturnMs = 0.1;

struct Figures {
  double meanMs = 0;
  double p99Ms = 0;
  int missedRefreshes = 0;
};

// Plays ten minutes of frames. A key event comes every 20 to 60 ms; a frame
// sees the events that came before it read its input, and shows them at the
// refresh its present made. With lateRead the kit's VsyncWakeup decides how
// long to sleep after each present; without it the next frame starts at once.
Figures Simulate(bool lateRead) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> work(0.2 * kMs, 1.0 * kMs);
  std::exponential_distribution<double> oversleep(1 / (0.1 * kMs));
  std::uniform_real_distribution<double> keyGap(20 * kMs, 60 * kMs);
  kit::FramePacer pacer(kTicksPerSecond, 60, true);
  kit::VsyncWakeup wakeup(kTicksPerSecond, 60);

  std::vector<double> latencies;
  Figures figures;
  double nextKey = keyGap(random);
  double woke = 0;
  double askedWake = 0;
  double lastRefresh = -kPeriod;
  for (int frame = 0; frame < kTenMinutesOfFrames; ++frame) {
    // The frame reads its input as it begins, draws, and presents.
    std::vector<double> seen;
    for (; nextKey <= woke; nextKey += keyGap(random)) {
      seen.push_back(nextKey);
    }
    const double presentCalled = woke + work(random);
    const double refresh = std::ceil((presentCalled + kPresentLeadMs * kMs) / kPeriod) * kPeriod;
    if (frame > 0 && refresh > lastRefresh + kPeriod * 1.5) {
      ++figures.missedRefreshes;
    }
    lastRefresh = refresh;
    for (double key : seen) {
      latencies.push_back((refresh - key) / kMs);
    }
    const auto returned = static_cast<std::uint64_t>(refresh + kPresentReturnMs * kMs);
    if (frame > 0) {
      wakeup.Measure(static_cast<std::uint64_t>(askedWake), static_cast<std::uint64_t>(woke),
                     static_cast<std::uint64_t>(presentCalled));
    }

    std::uint64_t until = pacer.WaitUntil(returned);
    if (lateRead && until == returned) {
      until = wakeup.WakeAt(returned);
    }
    askedWake = static_cast<double>(until);
    woke = until > returned ? askedWake + 0.05 * kMs + std::min(oversleep(random), 1.5 * kMs)
                            : static_cast<double>(returned);
  }
  std::sort(latencies.begin(), latencies.end());
  double sum = 0;
  for (double latency : latencies) {
    sum += latency;
  }
  figures.meanMs = sum / latencies.size();
  figures.p99Ms = latencies[latencies.size() * 99 / 100];
  return figures;
}

TEST(VsyncWakeup, ReadingTheInputLateShowsAKeyAtTheNextRefresh) {
  const Figures late = Simulate(true);
  const Figures early = Simulate(false);
  std::printf("key to present, late read: mean %.1f ms, p99 %.1f ms, %d missed refreshes\n",
              late.meanMs, late.p99Ms, late.missedRefreshes);
  std::printf("key to present, read at once: mean %.1f ms, p99 %.1f ms, %d missed refreshes\n",
              early.meanMs, early.p99Ms, early.missedRefreshes);
  EXPECT_LE(late.meanMs, 12.0);
  EXPECT_LE(late.p99Ms, 20.0);
  EXPECT_EQ(late.missedRefreshes, 0);
  // Reading at once is a frame and a half late on average.
  EXPECT_GT(early.meanMs, 22.0);
}

// The margin follows what frames cost, and each missed refresh widens it, up
// to half a frame; the frame never wakes before its present returned.
TEST(VsyncWakeup, TheMarginFollowsTheFramesAndWidensWithEachMissedRefresh) {
  constexpr std::uint64_t kMsTicks = 1'000'000;
  const auto period = static_cast<std::uint64_t>(kPeriod);
  kit::VsyncWakeup wakeup(kTicksPerSecond, 60);
  std::uint64_t returned = 100 * period;
  const std::uint64_t cautious = wakeup.MarginTicks();
  for (std::size_t i = 0; i < kit::VsyncWakeup::kRememberedFrames; ++i) {
    const std::uint64_t wake = wakeup.WakeAt(returned);
    EXPECT_EQ(wake, returned + period - wakeup.MarginTicks());
    wakeup.Measure(wake, wake + kMsTicks / 10, wake + kMsTicks / 2);
    returned += period;
  }
  const std::uint64_t measured = wakeup.MarginTicks();
  EXPECT_LT(measured, cautious);
  // One frame's overshoot and work is remembered as one cost.
  wakeup.Measure(returned, returned + kMsTicks, returned + 2 * kMsTicks);
  EXPECT_EQ(wakeup.MarginTicks(), measured - kMsTicks / 2 + 2 * kMsTicks);

  // A wait of a frame or more is no frame's cost.
  wakeup.Measure(returned, returned, returned + 2 * period);
  EXPECT_EQ(wakeup.MarginTicks(), measured - kMsTicks / 2 + 2 * kMsTicks);

  std::uint64_t margin = wakeup.MarginTicks();
  for (int missed = 0; missed < 100; ++missed) {
    returned += 2 * period;
    EXPECT_GT(wakeup.WakeAt(returned), returned);
    EXPECT_GE(wakeup.MarginTicks(), margin);
    margin = wakeup.MarginTicks();
  }
  EXPECT_GT(margin, measured + 2 * kMsTicks);
  EXPECT_LE(margin, period / 2 + 2 * kMsTicks);
}

}  // namespace
