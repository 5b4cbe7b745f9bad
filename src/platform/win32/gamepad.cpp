#include "platform/win32/gamepad.h"

#include <algorithm>

namespace kit::win32 {
namespace {

// Asking XInput about a slot with no pad in it is slow on some machines
// (milliseconds), so empty slots are looked at only this often.
constexpr std::uint64_t kEmptySlotLookIntervalMs = 1000;

struct ButtonRow {
  WORD xinput;  // XINPUT_GAMEPAD_*
  PadButton pad;
};

constexpr ButtonRow kButtons[] = {
    {XINPUT_GAMEPAD_DPAD_UP, PadButton::kUp},     {XINPUT_GAMEPAD_DPAD_DOWN, PadButton::kDown},
    {XINPUT_GAMEPAD_DPAD_LEFT, PadButton::kLeft}, {XINPUT_GAMEPAD_DPAD_RIGHT, PadButton::kRight},
    {XINPUT_GAMEPAD_A, PadButton::kSouth},        {XINPUT_GAMEPAD_B, PadButton::kEast},
    {XINPUT_GAMEPAD_START, PadButton::kStart},    {XINPUT_GAMEPAD_BACK, PadButton::kBack},
};

}  // namespace

void Gamepads::Poll(Keyboard& keyboard, std::uint64_t nowMs) {
  const bool lookAtEmpty = nowMs >= nextLookAtEmptySlotsMs_;
  if (lookAtEmpty) {
    nextLookAtEmptySlotsMs_ = nowMs + kEmptySlotLookIntervalMs;
  }
  for (int index = 0; index < static_cast<int>(slots_.size()); ++index) {
    Slot& slot = slots_[index];
    if (!slot.pad && !lookAtEmpty) {
      continue;
    }
    XINPUT_STATE state{};
    if (XInputGetState(static_cast<DWORD>(index), &state) != ERROR_SUCCESS) {
      if (slot.pad) {
        slot.pad->Unplug(keyboard);
        slot = Slot{};
      }
      continue;
    }
    if (slot.pad && state.dwPacketNumber == slot.packet) {
      continue;
    }
    if (!slot.pad) {
      slot.pad.emplace(index);
    }
    slot.packet = state.dwPacketNumber;
    const XINPUT_GAMEPAD& gamepad = state.Gamepad;
    for (const ButtonRow& row : kButtons) {
      slot.pad->SetButton(row.pad, (gamepad.wButtons & row.xinput) != 0, keyboard);
    }
    slot.pad->MoveStickHorizontal(gamepad.sThumbLX, keyboard);
    // XInput's vertical axis grows upwards; the stick rule's grows downwards.
    slot.pad->MoveStickVertical(-static_cast<int>(gamepad.sThumbLY), keyboard);
  }
}

bool Gamepads::AnyPlugged() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const Slot& slot) { return slot.pad.has_value(); });
}

}  // namespace kit::win32
