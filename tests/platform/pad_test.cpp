// The pad rule every host plays by: which key each button and stick
// direction holds, inputs for one key holding it together, and a pad pulled
// out letting go of its own keys only.
#include "platform/core/input/pad.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/core/input/keyboard.h"
#include "platform/game_kit.h"

namespace {

using Keys = std::vector<int>;
using kit::PadButton;

// The two ends of a signed 16-bit axis: the negative end lies one unit further from zero than the
// positive one.
constexpr int kFull = 32767;
constexpr int kFullBack = -32768;

// The codes down in the next snapshot.
Keys Down(kit::Keyboard& keyboard) {
  // Zeroed first, so a code that the snapshot leaves unwritten reads as up.
  std::array<char, kit::Keyboard::kCodeCount> keys{};
  keyboard.TakeSnapshot(keys.data());
  Keys down;
  // Codes are collected in ascending order and the tests compare whole lists, so an expected list
  // must name its keys in that order too.
  for (int code = 0; code < kit::Keyboard::kCodeCount; ++code) {
    if (keys[code] != 0) {
      down.push_back(code);
    }
  }
  return down;
}

// What a step does to the pad.
using Action = std::function<void(kit::Pad&, kit::Keyboard&)>;

// The lambda copies button and down, because the action runs long after this call has returned.
Action Button(PadButton button, bool down) {
  return [=](kit::Pad& pad, kit::Keyboard& keyboard) { pad.SetButton(button, down, keyboard); };
}

// Both axes are set on each call, so Stick(0, 0) lets go of whichever direction was held.
Action Stick(int x, int y) {
  return [=](kit::Pad& pad, kit::Keyboard& keyboard) {
    pad.MoveStickHorizontal(x, keyboard);
    pad.MoveStickVertical(y, keyboard);
  };
}

// Each row holds one input, which must hold its key and no other, then lets
// it go.
struct InputKey {
  const char* what;
  Action hold;
  Action letGo;
  int key;
};

TEST(Pad, EachButtonAndStickDirectionHoldsItsKey) {
  const auto button = [](const char* what, PadButton b, int key) {
    return InputKey{what, Button(b, true), Button(b, false), key};
  };
  const auto stick = [](const char* what, int x, int y, int key) {
    return InputKey{what, Stick(x, y), Stick(0, 0), key};
  };
  const std::vector<InputKey> rows{
      button("d-pad up", PadButton::kUp, kScanUp),
      button("d-pad down", PadButton::kDown, kScanDown),
      button("d-pad left", PadButton::kLeft, kScanLeft),
      button("d-pad right", PadButton::kRight, kScanRight),
      button("south", PadButton::kSouth, kScanReturn),
      button("start", PadButton::kStart, kScanReturn),
      button("east", PadButton::kEast, kScanEscape),
      button("back", PadButton::kBack, kScanEscape),
      stick("stick up", 0, kFullBack, kScanUp),
      stick("stick down", 0, kFull, kScanDown),
      stick("stick left", kFullBack, 0, kScanLeft),
      stick("stick right", kFull, 0, kScanRight),
  };
  // One keyboard and one pad serve all the rows: a key that a row failed to let go would also
  // spoil the rows after it.
  kit::Keyboard keyboard;
  kit::Pad pad(0);
  for (const InputKey& row : rows) {
    row.hold(pad, keyboard);
    EXPECT_EQ(Down(keyboard), Keys{row.key}) << row.what << " held";
    row.letGo(pad, keyboard);
    EXPECT_EQ(Down(keyboard), Keys{}) << row.what << " let go";
  }
}

// Each row acts on the pad as the rows before it left it.
struct Step {
  const char* what;
  Action act;
  // The complete list of codes down after the step, so an extra key fails as surely as a missing
  // one.
  Keys expected;
};

TEST(Pad, InputsForOneKeyHoldItUntilTheLastLetsGo) {
  // A repeated press must not count twice. If south, start and south again made three holds, the
  // two releases would leave one and kScanReturn would stay down, where the fifth step expects
  // nothing. Likewise, letting go of a d-pad button that was never pressed must not take away the
  // stick's hold on kScanRight. At exactly kStickReleaseUnits, a direction already held stays
  // held.
  const std::vector<Step> steps{
      {"south down", Button(PadButton::kSouth, true), {kScanReturn}},
      {"start down too", Button(PadButton::kStart, true), {kScanReturn}},
      {"south told again", Button(PadButton::kSouth, true), {kScanReturn}},
      {"south up", Button(PadButton::kSouth, false), {kScanReturn}},
      {"start up", Button(PadButton::kStart, false), {}},
      {"stick full left", Stick(kFullBack, 0), {kScanLeft}},
      {"d-pad left down", Button(PadButton::kLeft, true), {kScanLeft}},
      {"stick back to rest", Stick(0, 0), {kScanLeft}},
      {"d-pad left up", Button(PadButton::kLeft, false), {}},
      {"stick between right and down", Stick(23170, 23170), {kScanRight, kScanDown}},
      {"stick told the same again", Stick(23170, 23170), {kScanRight, kScanDown}},
      {"stick eased back above a third", Stick(kit::kStickReleaseUnits, 0), {kScanRight}},
      {"d-pad right up, never down", Button(PadButton::kRight, false), {kScanRight}},
      {"stick let go", Stick(0, 0), {}},
  };
  kit::Keyboard keyboard;
  kit::Pad pad(0);
  for (const Step& step : steps) {
    step.act(pad, keyboard);
    EXPECT_EQ(Down(keyboard), step.expected) << step.what;
  }
}

// kScanRight is held by the first pad's stick and the second pad's button, kScanReturn by the
// first pad alone, and kScanEscape by the keyboard itself. Unplugging the first pad may therefore
// drop only kScanReturn.
TEST(Pad, OnePulledOutLetsGoOfItsOwnKeysOnly) {
  kit::Keyboard keyboard;
  kit::Pad first(0);
  kit::Pad second(1);
  first.SetButton(PadButton::kSouth, true, keyboard);
  first.MoveStickHorizontal(kFull, keyboard);
  second.SetButton(PadButton::kRight, true, keyboard);
  keyboard.Press(kScanEscape);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Down(keyboard), (Keys{kScanEscape, kScanReturn, kScanRight}));
  first.Unplug(keyboard);
  EXPECT_EQ(Down(keyboard), (Keys{kScanEscape, kScanRight}));
  second.Unplug(keyboard);
  keyboard.Release(kScanEscape);
  EXPECT_EQ(Down(keyboard), Keys{});
}

}  // namespace
