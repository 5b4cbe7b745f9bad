#include "platform/win32/gamepad.h"

#include "platform/game_kit.h"

namespace kit::win32 {
namespace {

// Asking XInput about a slot with no pad in it is slow on some machines
// (milliseconds), so empty slots are looked at only this often.
constexpr std::uint64_t kEmptySlotLookIntervalMs = 1000;

struct ButtonKey {
  WORD button;  // XINPUT_GAMEPAD_*
  int input;    // the holder's input: the button's bit
  int scanCode;
};

constexpr ButtonKey kButtonKeys[] = {
    {XINPUT_GAMEPAD_DPAD_UP, 0, kScanUp},     {XINPUT_GAMEPAD_DPAD_DOWN, 1, kScanDown},
    {XINPUT_GAMEPAD_DPAD_LEFT, 2, kScanLeft}, {XINPUT_GAMEPAD_DPAD_RIGHT, 3, kScanRight},
    {XINPUT_GAMEPAD_START, 4, kScanReturn},   {XINPUT_GAMEPAD_BACK, 5, kScanEscape},
    {XINPUT_GAMEPAD_A, 12, kScanReturn},      {XINPUT_GAMEPAD_B, 13, kScanEscape},
};

// A stick direction holds its key as an input of the pad's own, numbered
// after every button bit.
constexpr int kFirstStickInput = 16;

struct StickKey {
  int input;
  int scanCode;
  bool (*pressed)(StickDirections);
};

constexpr StickKey kStickKeys[] = {
    {kFirstStickInput, kScanLeft, [](StickDirections d) { return d.horizontal < 0; }},
    {kFirstStickInput + 1, kScanRight, [](StickDirections d) { return d.horizontal > 0; }},
    {kFirstStickInput + 2, kScanUp, [](StickDirections d) { return d.vertical < 0; }},
    {kFirstStickInput + 3, kScanDown, [](StickDirections d) { return d.vertical > 0; }},
};

void Hold(Keyboard& keyboard, int code, KeyHolder holder, bool down) {
  if (down) {
    keyboard.Press(code, holder);
  } else {
    keyboard.Release(code, holder);
  }
}

}  // namespace

void Gamepads::Poll(Keyboard& keyboard, std::uint64_t nowMs) {
  const bool lookAtEmpty = nowMs >= nextLookAtEmptySlotsMs_;
  if (lookAtEmpty) {
    nextLookAtEmptySlotsMs_ = nowMs + kEmptySlotLookIntervalMs;
  }
  for (int slot = 0; slot < static_cast<int>(pads_.size()); ++slot) {
    Pad& pad = pads_[slot];
    if (!pad.connected && !lookAtEmpty) {
      continue;
    }
    XINPUT_STATE state{};
    if (XInputGetState(static_cast<DWORD>(slot), &state) != ERROR_SUCCESS) {
      if (pad.connected) {
        keyboard.ReleaseDevice(slot);
        pad = Pad{};
      }
      continue;
    }
    if (pad.connected && state.dwPacketNumber == pad.packet) {
      continue;
    }
    pad.connected = true;
    pad.packet = state.dwPacketNumber;
    Apply(slot, state.Gamepad, keyboard);
  }
}

void Gamepads::Apply(int slot, const XINPUT_GAMEPAD& state, Keyboard& keyboard) {
  for (const ButtonKey& key : kButtonKeys) {
    Hold(keyboard, key.scanCode, KeyHolder{slot, key.input}, (state.wButtons & key.button) != 0);
  }
  Stick& stick = pads_[slot].stick;
  stick.MoveHorizontal(state.sThumbLX);
  // XInput's vertical axis grows upwards; the stick rule's grows downwards.
  stick.MoveVertical(-static_cast<int>(state.sThumbLY));
  for (const StickKey& key : kStickKeys) {
    Hold(keyboard, key.scanCode, KeyHolder{slot, key.input}, key.pressed(stick.Directions()));
  }
}

}  // namespace kit::win32
