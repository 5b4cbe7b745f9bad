#include "platform/core/pace/frame_pacer.h"
#include "platform/core/pace/ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr std::uint64_t kTicksPerSecond = 1'000'000'000;  // nanoseconds
constexpr std::uint64_t kMs = 1'000'000;

// A display: given the tick a present is asked for, the tick it returns.
using Display = std::function<std::uint64_t(std::uint64_t)>;

Display NoVsync() {
  return [](std::uint64_t t) { return t; };
}

// Presents wait for the next refresh of a display at the given rate.
Display Vsync(double hz) {
  return [hz](std::uint64_t t) {
    const double period = kTicksPerSecond / hz;
    const auto refreshes = static_cast<std::uint64_t>(t / period) + 1;
    return static_cast<std::uint64_t>(refreshes * period);
  };
}

// SDL's imitation of vsync: a present returns no sooner than 16 ms after
// the one before.
Display TimerVsync() {
  return [last = std::uint64_t{0}](std::uint64_t t) mutable {
    last = std::max(t, last + 16 * kMs);
    return last;
  };
}

struct Presents {
  std::vector<std::uint64_t> presents;  // the ticks at which presents returned
  std::vector<std::uint64_t> starts;    // the ticks at which frames began
};

// Plays frames of the given work through a display and the pacer until
// `seconds` have passed.
Presents Play(Display display, bool followVsync, double seconds, std::uint64_t workTicks = 2 * kMs,
              std::function<std::uint64_t(int)> extraWork = nullptr,
              std::uint32_t speedPercent = kit::kFullSpeedPercent) {
  kit::FramePacer pacer(kTicksPerSecond, 60, followVsync, speedPercent);
  Presents run;
  std::uint64_t t = 0;
  const auto end = static_cast<std::uint64_t>(seconds * kTicksPerSecond);
  for (int frame = 0; t < end; ++frame) {
    run.starts.push_back(t);
    t += workTicks + (extraWork ? extraWork(frame) : 0);
    t = display(t);
    run.presents.push_back(t);
    const std::uint64_t until = pacer.WaitUntil(t);
    EXPECT_GE(until, t);  // never asks to go back in time
    t = until;
  }
  return run;
}

// Frames shown over the whole run.
double FramesPerSecond(const Presents& run, double seconds) {
  return run.presents.size() / seconds;
}

struct RateCase {
  const char* name;
  Display display;
  bool followVsync;
  double expectedHz;
};

TEST(FramePacer, HoldsSixtyFramesPerSecondOnEveryDisplay) {
  const std::vector<RateCase> cases{
      {"no vsync", NoVsync(), false, 60.0},
      {"hidden window with vsync trusted", NoVsync(), true, 60.0},
      {"timer-imitated vsync at 62.5/s", TimerVsync(), false, 60.0},
      {"75 Hz display", Vsync(75), false, 60.0},
      {"120 Hz display", Vsync(120), false, 60.0},
      {"144 Hz display", Vsync(144), false, 60.0},
      {"60 Hz display, vsync followed", Vsync(60), true, 60.0},
      // About 60 Hz with working vsync: one frame per refresh.
      {"59.94 Hz display, vsync followed", Vsync(59.94), true, 59.94},
      {"60.5 Hz display, vsync followed", Vsync(60.5), true, 60.5},
  };
  for (const RateCase& c : cases) {
    const Presents run = Play(c.display, c.followVsync, 100.0);
    EXPECT_NEAR(FramesPerSecond(run, 100.0), c.expectedHz, 0.02) << c.name;
  }
}

// A slower speed is a share of sixty frames a second on any display,
// vsync or not, and keeps its running deadline too.
TEST(FramePacer, AtASlowerSpeedHoldsItsShareOfSixtyFramesPerSecond) {
  struct Case {
    const char* name;
    Display display;
    bool followVsync;
    std::uint32_t speedPercent;
    double expectedHz;
  };
  const std::vector<Case> cases{
      {"half, no vsync", NoVsync(), false, 50, 30.0},
      {"half, 60 Hz display, vsync trusted", Vsync(60), true, 50, 30.0},
      {"three quarters, 144 Hz display", Vsync(144), false, 75, 45.0},
      {"two thirds, no vsync", NoVsync(), false, 67, 40.2},
      {"99 percent, 59.94 Hz vsync trusted", Vsync(59.94), true, 99, 59.4},
  };
  for (const Case& c : cases) {
    const Presents run = Play(c.display, c.followVsync, 100.0, 2 * kMs, nullptr, c.speedPercent);
    EXPECT_NEAR(FramesPerSecond(run, 100.0), c.expectedHz, 0.02) << c.name;
  }
  const Presents half = Play(NoVsync(), false, 250.0, 3 * kMs, nullptr, 50);
  ASSERT_GE(half.starts.size(), 7000u);
  for (std::size_t k = 1; k < half.starts.size(); k += 997) {
    EXPECT_EQ(half.starts[k] - half.starts[1], (k - 1) * kTicksPerSecond / 30) << k;
  }
}

TEST(FramePacer, KeepsARunningDeadlineWithoutDrift) {
  const Presents run = Play(NoVsync(), false, 600.0, 3 * kMs);
  // Frame k begins at the k-th sixtieth of a second after the second frame,
  // rounded down to a tick, however long the run.
  ASSERT_GE(run.starts.size(), 36000u);
  for (std::size_t k = 1; k < run.starts.size(); k += 997) {
    EXPECT_EQ(run.starts[k] - run.starts[1], (k - 1) * kTicksPerSecond / 60) << k;
  }
}

TEST(FramePacer, AfterAStallStartsAfreshInsteadOfBursting) {
  // Frame 100 takes half a second.
  const Presents run =
      Play(NoVsync(), false, 5.0, 2 * kMs, [](int frame) { return frame == 100 ? 500 * kMs : 0; });
  const std::uint64_t period = kTicksPerSecond / 60;
  for (std::size_t k = 102; k < run.presents.size(); ++k) {
    const std::uint64_t gap = run.presents[k] - run.presents[k - 1];
    EXPECT_GE(gap + 1, period) << "frame " << k << " came early to catch up";
  }
}

TEST(FramePacer, ASlightlyLateFrameKeepsTheSchedule) {
  // Every tenth frame takes 20 ms instead of 2: the next one waits less.
  const Presents run = Play(NoVsync(), false, 60.0, 2 * kMs,
                            [](int frame) { return frame % 10 == 0 ? 18 * kMs : 0; });
  EXPECT_NEAR(FramesPerSecond(run, 60.0), 60.0, 0.02);
}

// A wait of any length converts exactly, however the two rates compare:
// a day of nanosecond ticks, or a waitable timer's 100 ns units from a
// 10 MHz counter, would overflow if the ticks were multiplied first.
TEST(ConvertTicks, ConvertsAnySpanWithoutOverflowRoundingAsAsked) {
  constexpr std::uint64_t kDayS = 24 * 3600;
  struct Case {
    std::uint64_t ticks, from, to;
    kit::Rounding rounding;
    std::uint64_t expected;
  };
  for (const Case& c : std::vector<Case>{
           {0, 1'000'000'000, 1'000'000'000, kit::Rounding::Down, 0},
           {16'666'667, 1'000'000'000, 1'000'000'000, kit::Rounding::Down, 16'666'667},
           {kDayS * 1'000'000'000, 1'000'000'000, 1'000'000'000, kit::Rounding::Down,
            kDayS * 1'000'000'000},
           {kDayS * 3'000'000'000, 3'000'000'000, 1'000'000'000, kit::Rounding::Down,
            kDayS * 1'000'000'000},
           {1, 3, 10, kit::Rounding::Down, 3},
           {1, 3, 10, kit::Rounding::Up, 4},
           {3, 3, 10, kit::Rounding::Up, 10},
           {1'000 * 10'000'000ULL * 3600 + 1, 10'000'000, 10'000'000, kit::Rounding::Up,
            1'000 * 10'000'000ULL * 3600 + 1},
           {7 * 3'579'545ULL + 1, 3'579'545, 10'000'000, kit::Rounding::Up, 70'000'003},
       }) {
    EXPECT_EQ(kit::ConvertTicks(c.ticks, c.from, c.to, c.rounding), c.expected)
        << c.ticks << " at " << c.from << " in units of " << c.to;
  }
}

}  // namespace
