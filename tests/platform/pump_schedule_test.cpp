// When a frame on X11 may leave SDL's event pump out: only after a sleep
// that watched the connection and saw nothing come, with nothing queued
// anywhere and the pump run not long ago.
#include "platform/sdl/pump_schedule.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kit::sdl::kMostFramesWithoutPump;
using kit::sdl::PumpSchedule;
using kit::sdl::Queued;

// A schedule past its first frame: the pump ran and found nothing.
PumpSchedule Settled(bool watches = true) {
  PumpSchedule schedule(watches);
  schedule.SleptQuietly();
  EXPECT_TRUE(schedule.NeedsThePump({}));  // the first frame always pumps
  schedule.Pumped(false);
  return schedule;
}

TEST(PumpScheduleTest, AFrameLeavesThePumpOutOnlyWhenNothingCanHaveComeForIt) {
  struct Case {
    const char* name;
    bool watches;                               // an X connection to watch
    std::function<void(PumpSchedule&)> before;  // what happened since the last frame
    Queued queued;
    bool pumps;
  };
  const auto quiet = [](PumpSchedule& s) { s.SleptQuietly(); };
  const Case cases[] = {
      {"a quiet sleep, nothing queued", true, quiet, {}, false},
      {"no X connection", false, quiet, {}, true},
      {"something came during the sleep", true, [](PumpSchedule&) {}, {}, true},
      {"a pad plugged in", true, quiet, {.padsPlugged = true}, true},
      {"a key in SDL's queue", true, quiet, {.sdlEvents = true}, true},
      {"events read into Xlib's queue by the link's own round trip",
       true,
       quiet,
       {.xlibEvents = true},
       true},
      {"SDL asked the server things outside the pump (a launch raised the window)",
       true,
       [](PumpSchedule& s) {
         s.MustPump();
         s.SleptQuietly();
       },
       {},
       true},
      {"the last pump found events",
       true,
       [](PumpSchedule& s) {
         s.SleptQuietly();
         s.Pumped(true);
         s.SleptQuietly();
       },
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PumpSchedule schedule = Settled(c.watches);
    c.before(schedule);
    EXPECT_EQ(schedule.NeedsThePump(c.queued), c.pumps);
  }
}

TEST(PumpScheduleTest, ThePumpRunsPeriodicallyEvenWhenNothingComes) {
  PumpSchedule schedule = Settled();
  for (int frame = 1; frame <= kMostFramesWithoutPump; ++frame) {
    schedule.SleptQuietly();
    ASSERT_FALSE(schedule.NeedsThePump({})) << "frame " << frame;
    schedule.LeftOut();
  }
  schedule.SleptQuietly();
  EXPECT_TRUE(schedule.NeedsThePump({}));
  schedule.Pumped(false);
  schedule.SleptQuietly();
  EXPECT_FALSE(schedule.NeedsThePump({}));  // and the count starts again
}

// The sleep's news counts for one frame only: a frame whose sleep was not
// watched (it was due at once) pumps.
TEST(PumpScheduleTest, AQuietSleepCountsForTheNextFrameOnly) {
  PumpSchedule schedule = Settled();
  schedule.SleptQuietly();
  EXPECT_FALSE(schedule.NeedsThePump({}));
  EXPECT_FALSE(schedule.NeedsThePump({}));  // asking changes nothing
  schedule.LeftOut();
  EXPECT_TRUE(schedule.NeedsThePump({}));
}

}  // namespace
