/*
 * Each poll compares the browser's pad readings with the pads kept from the last one, slot by
 * slot, to open, feed or unplug them.
 */
#include "platform/web/gamepad.h"

#include <algorithm>
#include <cstdint>

namespace kit::web {
namespace {

struct ButtonRow {
  int place;  // in the standard layout's Gamepad.buttons
  PadButton pad;
};

constexpr ButtonRow kButtons[] = {
    {12, PadButton::kUp},   {13, PadButton::kDown}, {14, PadButton::kLeft}, {15, PadButton::kRight},
    {0, PadButton::kSouth}, {1, PadButton::kEast},  {9, PadButton::kStart}, {8, PadButton::kBack},
};

}  // namespace

void Gamepads::Poll(Keyboard& keyboard) {
  std::array<browser::PadReading, browser::kPadSlots> readings;
  browser::ReadPads(readings);
  for (int slot = 0; slot < browser::kPadSlots; ++slot) {
    std::optional<Pad>& pad = pads_[slot];
    const browser::PadReading& reading = readings[slot];
    if (reading.connected == 0) {
      if (pad) {
        // Comes before the reset, while the pad still exists to let go of its keys.
        pad->Unplug(keyboard);
        pad.reset();
      }
      continue;
    }
    if (!pad) {
      pad.emplace(slot);
    }
    for (const ButtonRow& row : kButtons) {
      // The place is a bit number: kStart, at 9, tests mask 0x200. Buttons that are up are passed
      // too, as false.
      pad->SetButton(row.pad, (reading.buttons & (std::uint32_t{1} << row.place)) != 0, keyboard);
    }
    pad->MoveStickHorizontal(reading.leftX, keyboard);
    pad->MoveStickVertical(reading.leftY, keyboard);
  }
}

bool Gamepads::AnyOpen() const {
  // Answers as of the last Poll; a pad connected since then does not count yet.
  return std::any_of(pads_.begin(), pads_.end(),
                     [](const std::optional<Pad>& pad) { return pad.has_value(); });
}

}  // namespace kit::web
