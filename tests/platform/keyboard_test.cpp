/*
 * Drives a keyboard through presses, releases and snapshots, and reads each snapshot as 256 bytes
 * indexed by key code. A press is kept until a snapshot has reported it, so a key tapped between
 * two snapshots still reads as 1 once, while a held key reads as 1 until its release.
 */
#include "platform/core/input/keyboard.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/game_kit.h"

namespace {

// Taking a snapshot changes the keyboard: it uses up the taps so far, so two calls in a row can
// differ.
std::array<char, 256> Snapshot(kit::Keyboard& keyboard) {
  std::array<char, 256> keys{};
  keys.fill(7);  // every byte must be written
  keyboard.TakeSnapshot(keys.data());
  return keys;
}

TEST(Keyboard, ATapBetweenSnapshotsReadsAsDownOnce) {
  kit::Keyboard keyboard;
  keyboard.Press(kScanEscape);
  keyboard.Release(kScanEscape);
  EXPECT_TRUE(keyboard.IsDown(kScanEscape));  // before the snapshot too
  const auto first = Snapshot(keyboard);
  EXPECT_EQ(first[kScanEscape], 1);
  EXPECT_TRUE(keyboard.IsDown(kScanEscape));  // the frame's own Esc test sees it
  const auto second = Snapshot(keyboard);
  EXPECT_EQ(second[kScanEscape], 0);
  EXPECT_FALSE(keyboard.IsDown(kScanEscape));
}

TEST(Keyboard, AHeldKeyStaysDownUntilReleased) {
  kit::Keyboard keyboard;
  keyboard.Press(kScanLeft);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(Snapshot(keyboard)[kScanLeft], 1);
  }
  keyboard.Release(kScanLeft);
  const auto released = Snapshot(keyboard);
  EXPECT_EQ(released[kScanLeft], 0);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(released[k], 0) << k;
  }
}

TEST(Keyboard, LosingTheKeyboardReleasesEveryKeyButKeepsTaps) {
  kit::Keyboard keyboard;
  keyboard.Press(kScanRight);
  // Uses up the press of Right, leaving it merely held. Without this it would still count as a tap
  // and survive ReleaseAll, as Return does.
  Snapshot(keyboard);
  keyboard.Press(kScanReturn);
  keyboard.ReleaseAll();
  const auto keys = Snapshot(keyboard);
  EXPECT_EQ(keys[kScanRight], 0);
  EXPECT_EQ(keys[kScanReturn], 1);
}

TEST(Keyboard, IgnoresCodesOutsideTheTable) {
  kit::Keyboard keyboard;
  // 0 and 256 lie just outside the valid codes, 1 to 255.
  for (int code : {-1, 0, 256, 100000}) {
    keyboard.Press(code);
    EXPECT_FALSE(keyboard.IsDown(code)) << code;
  }
  const auto keys = Snapshot(keyboard);
  for (char key : keys) {
    EXPECT_EQ(key, 0);
  }
}

}  // namespace
