#include "platform/core/input/pad.h"

#include <iterator>

#include "platform/game_kit.h"

namespace kit {
namespace {

struct ButtonKey {
  PadButton button;
  int scanCode;
};

constexpr ButtonKey kButtonKeys[] = {
    {PadButton::kUp, kScanUp},        {PadButton::kDown, kScanDown},
    {PadButton::kLeft, kScanLeft},    {PadButton::kRight, kScanRight},
    {PadButton::kSouth, kScanReturn}, {PadButton::kStart, kScanReturn},
    {PadButton::kEast, kScanEscape},  {PadButton::kBack, kScanEscape},
};
static_assert(std::size(kButtonKeys) == kPadButtonCount);

// A button holds its key as the pad's input numbered by its PadButton; a
// stick direction as one numbered after every button's.
constexpr int kStickLeftInput = kPadButtonCount;
constexpr int kStickRightInput = kStickLeftInput + 1;
constexpr int kStickUpInput = kStickLeftInput + 2;
constexpr int kStickDownInput = kStickLeftInput + 3;

// The scan code of the key the button stands for.
int KeyOf(PadButton button) {
  for (const ButtonKey& row : kButtonKeys) {
    if (row.button == button) {
      return row.scanCode;
    }
  }
  return 0;
}

}  // namespace

void Pad::SetButton(PadButton button, bool down, Keyboard& keyboard) const {
  Hold(static_cast<int>(button), KeyOf(button), down, keyboard);
}

// The stick's directions are the d-pad's.
void Pad::MoveStickHorizontal(int units, Keyboard& keyboard) {
  stick_.MoveHorizontal(units);
  const int direction = stick_.Directions().horizontal;
  Hold(kStickLeftInput, KeyOf(PadButton::kLeft), direction < 0, keyboard);
  Hold(kStickRightInput, KeyOf(PadButton::kRight), direction > 0, keyboard);
}

void Pad::MoveStickVertical(int units, Keyboard& keyboard) {
  stick_.MoveVertical(units);
  const int direction = stick_.Directions().vertical;
  Hold(kStickUpInput, KeyOf(PadButton::kUp), direction < 0, keyboard);
  Hold(kStickDownInput, KeyOf(PadButton::kDown), direction > 0, keyboard);
}

void Pad::Hold(int input, int scanCode, bool down, Keyboard& keyboard) const {
  const KeyHolder holder{device_, input};
  if (down) {
    keyboard.Press(scanCode, holder);
  } else {
    keyboard.Release(scanCode, holder);
  }
}

}  // namespace kit
