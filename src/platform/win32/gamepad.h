// Game pads: up to four XInput controllers, each played as a kit pad
// (pad.h), the device of its XInput slot.
//
// XInput sends no events: the pads are read once a frame, and every button
// and the stick of a pad that changed are told where they stand. A pad
// plugged in plays from the next look at its empty slot; one pulled out
// lets go of everything it held.
#pragma once

#include <windows.h>
// clang-format off
#include <xinput.h>
// clang-format on

#include <array>
#include <cstdint>
#include <optional>

#include "platform/core/input/keyboard.h"
#include "platform/core/input/pad.h"

namespace kit::win32 {

class Gamepads {
 public:
  // Reads every pad into the keyboard. nowMs is a millisecond clock.
  void Poll(Keyboard& keyboard, std::uint64_t nowMs);

  // Whether a pad was plugged in when last read.
  bool AnyPlugged() const;

 private:
  struct Slot {
    std::optional<Pad> pad;  // while one is plugged in
    DWORD packet = 0;        // XInput's count of changes, to skip a pad that did not change
  };

  std::array<Slot, XUSER_MAX_COUNT> slots_{};
  std::uint64_t nextLookAtEmptySlotsMs_ = 0;
};

}  // namespace kit::win32
