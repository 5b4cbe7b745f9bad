// A screen that stands still: after a frame that said so and showed nothing
// new, the kit sleeps in the next ProcessMessage until an event comes, and
// the frame after it runs as every frame does.
#include <gtest/gtest.h>

#include <optional>

#include "kit_fixture.h"
#include "virtual_pad.h"

namespace {

class StillScreenTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    AllowPadsWithoutFocus();
  }

  // One frame of the menu's score line, or of another text; still or not.
  static void Frame(bool otherText, bool still) {
    ASSERT_EQ(ProcessMessage(), 0);
    ASSERT_EQ(ClearDrawScreen(), 0);
    SetFontSize(16);
    DrawString(0, 0, otherText ? "スコア:20" : "スコア:10", GetColor(255, 255, 255));
    ASSERT_EQ(SetStillScreenFlag(still ? TRUE : FALSE), 0);
    ASSERT_EQ(ScreenFlip(), 0);
  }

  // Frames of the score line until one shows nothing new: the window's
  // first events have the first frames shown whole.
  static void Settle() {
    for (int frame = 0; frame < 10; ++frame) {
      Frame(false, false);
      if (kit::LastDamage().empty()) {
        return;
      }
    }
    FAIL() << "the picture never stood";
  }
};

TEST_F(StillScreenTest, OnlyAStillFrameThatShowsNothingNewSleepsUntilAnEvent) {
  struct Case {
    const char* name;
    bool still;
    bool showsSomethingNew;
    bool pacing;
    bool withAPad;
    bool waits;
  };
  const std::vector<Case> cases{
      {"still, the same picture again", true, false, true, false, true},
      {"still, a new picture", true, true, true, false, false},
      {"not still, the same picture again", false, false, true, false, false},
      {"still, the same picture, unpaced", true, false, false, false, false},
      {"still, the same picture, a pad open", true, false, true, true, false},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::SetPacing(c.pacing);
    std::optional<VirtualPad> pad;
    if (c.withAPad) {
      pad.emplace();
    }
    Settle();  // the kit opens a pad here
    Frame(c.showsSomethingNew, c.still);
    EXPECT_EQ(kit::WaitsForEvents(), c.waits);
    if (kit::WaitsForEvents()) {
      // An event ends the sleep, and the frame reads it.
      ASSERT_TRUE(kit::PushKeyEvent(kScanDown, true));
      ASSERT_EQ(ProcessMessage(), 0);
      EXPECT_EQ(CheckHitKey(kScanDown), 1);
      EXPECT_FALSE(kit::WaitsForEvents());
      ASSERT_TRUE(kit::PushKeyEvent(kScanDown, false));
    }
    Frame(false, false);
    EXPECT_FALSE(kit::WaitsForEvents()) << "the flag held past its frame";
  }
  kit::SetPacing(true);
}

// SDL reads a pad only in its pump: plugged in while the screen sleeps, it
// ends the sleep, and from then on every frame reads it.
TEST_F(StillScreenTest, APadPluggedInWhileTheScreenSleepsIsFoundAndPlays) {
  Start();
  Settle();
  Frame(false, true);
  ASSERT_TRUE(kit::WaitsForEvents());
  VirtualPad pad;
  ASSERT_EQ(ProcessMessage(), 0);  // wakes for the pad
  ASSERT_EQ(ScreenFlip(), 0);
  Frame(false, true);
  EXPECT_FALSE(kit::WaitsForEvents()) << "a frame that cannot see the pad sleeps";
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  ASSERT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(CheckHitKey(kScanReturn), 1);
}

}  // namespace
