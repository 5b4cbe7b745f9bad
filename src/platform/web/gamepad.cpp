#include "platform/web/gamepad.h"

#include "platform/game_kit.h"

namespace kit::web {
namespace {

// The standard layout's buttons that stand for keys.
struct PadButtonKey {
  int button;  // its place in Gamepad.buttons
  int scanCode;
};
constexpr PadButtonKey kPadButtonKeys[] = {
    {12, kScanUp},    {13, kScanDown},  {14, kScanLeft},  {15, kScanRight},
    {0, kScanReturn}, {9, kScanReturn}, {1, kScanEscape}, {8, kScanEscape},
};

// A stick direction holds its key as an input of the pad's own, numbered
// after every button's.
constexpr int kStickInputBase = 32;

struct StickKey {
  int input;
  int scanCode;
  // Whether the directions press this one.
  bool (*pressed)(StickDirections);
};
constexpr StickKey kStickKeys[] = {
    {kStickInputBase, kScanLeft, [](StickDirections d) { return d.horizontal < 0; }},
    {kStickInputBase + 1, kScanRight, [](StickDirections d) { return d.horizontal > 0; }},
    {kStickInputBase + 2, kScanUp, [](StickDirections d) { return d.vertical < 0; }},
    {kStickInputBase + 3, kScanDown, [](StickDirections d) { return d.vertical > 0; }},
};

void Hold(Keyboard& keyboard, int scanCode, KeyHolder holder, bool down) {
  if (down) {
    keyboard.Press(scanCode, holder);
  } else {
    keyboard.Release(scanCode, holder);
  }
}

}  // namespace

void Gamepads::Poll(Keyboard& keyboard) {
  std::array<browser::PadReading, browser::kPadSlots> readings;
  browser::ReadPads(readings);
  for (int slot = 0; slot < browser::kPadSlots; ++slot) {
    std::optional<Stick>& stick = sticks_[slot];
    if (readings[slot].connected == 0) {
      if (stick) {
        keyboard.ReleaseDevice(slot);
        stick.reset();
      }
      continue;
    }
    if (!stick) {
      stick.emplace();
    }
    Update(slot, *stick, readings[slot], keyboard);
  }
}

// A holder that holds its key already, or does not, changes nothing by
// holding or letting go again: every input is told where it stands.
void Gamepads::Update(int device, Stick& stick, const browser::PadReading& reading,
                      Keyboard& keyboard) {
  for (const PadButtonKey& key : kPadButtonKeys) {
    const bool down = (reading.buttons & (std::uint32_t{1} << key.button)) != 0;
    Hold(keyboard, key.scanCode, KeyHolder{device, key.button}, down);
  }
  stick.MoveHorizontal(reading.leftX);
  stick.MoveVertical(reading.leftY);
  const StickDirections directions = stick.Directions();
  for (const StickKey& key : kStickKeys) {
    Hold(keyboard, key.scanCode, KeyHolder{device, key.input}, key.pressed(directions));
  }
}

}  // namespace kit::web
