// Every key the kit reports, in one table: its DirectInput scan code and
// what each platform calls the same physical key. Keys are matched by their
// place on the keyboard, not by what they print, so a Japanese 109-key
// layout reports the same codes for the same places as a US 104-key one,
// plus its own five keys. DirectInput's codes are the PC's set-1 scan codes,
// with 0x80 added for the keys that send an 0xE0 prefix.
#pragma once

#include <span>
#include <string_view>

namespace kit {

struct KeyRow {
  int directInput;  // 1..255
  // The key's USB HID keyboard usage, which is also SDL's SDL_Scancode; 0
  // where this row has none.
  int usbUsage;
  // The browser's KeyboardEvent.code; empty where this row has none.
  std::string_view webCode;
  // Windows' scan code of the key (WM_KEYDOWN's bits 16..23), with 0xE000
  // added where the message's extended bit (bit 24) is set; 0 for none.
  int windowsScan;
};

// One row per key; a DirectInput code has a second row where a platform
// knows the same place under a second name (an ISO keyboard's key beside
// Enter, a browser's older name).
std::span<const KeyRow> KeyTable();

// The DirectInput code of a key as each platform names it; 0 for a key the
// kit does not report.
int DirectInputOfUsbUsage(int usbUsage);
int DirectInputOfWebCode(std::string_view webCode);
int DirectInputOfWindowsScan(int scanCode, bool extended);

// Each platform's first name for a DirectInput code (to send that key in
// tests and tools); 0 or empty for a code the platform has no key for.
int UsbUsageOf(int directInput);
std::string_view WebCodeOf(int directInput);
int WindowsScanOf(int directInput);

// Whether a key pressed switches between the window and full screen: F11,
// or Enter (the keypad's too) with Alt held. The key still reaches the game.
bool TogglesFullScreen(int directInput, bool altHeld);

}  // namespace kit
