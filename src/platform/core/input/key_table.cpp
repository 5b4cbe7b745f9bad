/*
 * Translates key codes between DirectInput and three platform namings by scanning one constant
 * table from the top. A lookup towards DirectInput compares a platform column and returns the
 * row's code; a lookup away from it compares the code and returns the first name that is not
 * blank. Blank cells, 0 or an empty string, never count as a match, and a miss gives the same
 * blank value back. Row order therefore matters where a code has two rows: the first one with a
 * name is the one sent. Nothing here changes after start, so calls may come in any order.
 */
#include "platform/core/input/key_table.h"

namespace kit {
namespace {

// DirectInput code, USB usage (SDL_Scancode), KeyboardEvent.code, Windows
// scan code. Pause and Num Lock share the scan code 0x45 and differ the
// other way round from every other pair: Num Lock has the extended bit.
constexpr KeyRow kKeys[] = {
    // Main block, row by row.
    {0x01, 41, "Escape", 0x0001},
    {0x02, 30, "Digit1", 0x0002},
    {0x03, 31, "Digit2", 0x0003},
    {0x04, 32, "Digit3", 0x0004},
    {0x05, 33, "Digit4", 0x0005},
    {0x06, 34, "Digit5", 0x0006},
    {0x07, 35, "Digit6", 0x0007},
    {0x08, 36, "Digit7", 0x0008},
    {0x09, 37, "Digit8", 0x0009},
    {0x0A, 38, "Digit9", 0x000A},
    {0x0B, 39, "Digit0", 0x000B},
    {0x0C, 45, "Minus", 0x000C},
    {0x0D, 46, "Equal", 0x000D},  // ^ on a Japanese keyboard
    {0x0E, 42, "Backspace", 0x000E},
    {0x0F, 43, "Tab", 0x000F},
    {0x10, 20, "KeyQ", 0x0010},
    {0x11, 26, "KeyW", 0x0011},
    {0x12, 8, "KeyE", 0x0012},
    {0x13, 21, "KeyR", 0x0013},
    {0x14, 23, "KeyT", 0x0014},
    {0x15, 28, "KeyY", 0x0015},
    {0x16, 24, "KeyU", 0x0016},
    {0x17, 12, "KeyI", 0x0017},
    {0x18, 18, "KeyO", 0x0018},
    {0x19, 19, "KeyP", 0x0019},
    {0x1A, 47, "BracketLeft", 0x001A},   // @ on a Japanese keyboard
    {0x1B, 48, "BracketRight", 0x001B},  // [
    {0x1C, 40, "Enter", 0x001C},
    {0x1D, 224, "ControlLeft", 0x001D},
    {0x1E, 4, "KeyA", 0x001E},
    {0x1F, 22, "KeyS", 0x001F},
    {0x20, 7, "KeyD", 0x0020},
    {0x21, 9, "KeyF", 0x0021},
    {0x22, 10, "KeyG", 0x0022},
    {0x23, 11, "KeyH", 0x0023},
    {0x24, 13, "KeyJ", 0x0024},
    {0x25, 14, "KeyK", 0x0025},
    {0x26, 15, "KeyL", 0x0026},
    {0x27, 51, "Semicolon", 0x0027},
    {0x28, 52, "Quote", 0x0028},      // : on a Japanese keyboard
    {0x29, 53, "Backquote", 0x0029},  // 半角/全角 on a Japanese keyboard
    {0x2A, 225, "ShiftLeft", 0x002A},
    {0x2B, 49, "Backslash", 0x002B},  // ] on a Japanese keyboard
    {0x2B, 50, {}, 0x0000},
    {0x2C, 29, "KeyZ", 0x002C},
    {0x2D, 27, "KeyX", 0x002D},
    {0x2E, 6, "KeyC", 0x002E},
    {0x2F, 25, "KeyV", 0x002F},
    {0x30, 5, "KeyB", 0x0030},
    {0x31, 17, "KeyN", 0x0031},
    {0x32, 16, "KeyM", 0x0032},
    {0x33, 54, "Comma", 0x0033},
    {0x34, 55, "Period", 0x0034},
    {0x35, 56, "Slash", 0x0035},
    {0x36, 229, "ShiftRight", 0x0036},
    {0x37, 85, "NumpadMultiply", 0x0037},
    {0x38, 226, "AltLeft", 0x0038},
    {0x39, 44, "Space", 0x0039},
    {0x3A, 57, "CapsLock", 0x003A},
    {0x3B, 58, "F1", 0x003B},
    {0x3C, 59, "F2", 0x003C},
    {0x3D, 60, "F3", 0x003D},
    {0x3E, 61, "F4", 0x003E},
    {0x3F, 62, "F5", 0x003F},
    {0x40, 63, "F6", 0x0040},
    {0x41, 64, "F7", 0x0041},
    {0x42, 65, "F8", 0x0042},
    {0x43, 66, "F9", 0x0043},
    {0x44, 67, "F10", 0x0044},
    {0x45, 83, "NumLock", 0xE045},
    {0x46, 71, "ScrollLock", 0x0046},
    // Numeric keypad.
    {0x47, 95, "Numpad7", 0x0047},
    {0x48, 96, "Numpad8", 0x0048},
    {0x49, 97, "Numpad9", 0x0049},
    {0x4A, 86, "NumpadSubtract", 0x004A},
    {0x4B, 92, "Numpad4", 0x004B},
    {0x4C, 93, "Numpad5", 0x004C},
    {0x4D, 94, "Numpad6", 0x004D},
    {0x4E, 87, "NumpadAdd", 0x004E},
    {0x4F, 89, "Numpad1", 0x004F},
    {0x50, 90, "Numpad2", 0x0050},
    {0x51, 91, "Numpad3", 0x0051},
    {0x52, 98, "Numpad0", 0x0052},
    {0x53, 99, "NumpadDecimal", 0x0053},
    {0x56, 100, "IntlBackslash", 0x0056},  // the extra key of an ISO keyboard
    {0x57, 68, "F11", 0x0057},
    {0x58, 69, "F12", 0x0058},
    {0x64, 104, "F13", 0x0064},
    {0x65, 105, "F14", 0x0065},
    {0x66, 106, "F15", 0x0066},
    // The Japanese keyboard's own keys.
    {0x70, 136, "KanaMode", 0x0070},    // カタカナ/ひらがな
    {0x73, 135, "IntlRo", 0x0073},      // \ ろ
    {0x79, 138, "Convert", 0x0079},     // 変換
    {0x7B, 139, "NonConvert", 0x007B},  // 無変換
    {0x7D, 137, "IntlYen", 0x007D},     // ¥
    {0x8D, 103, "NumpadEqual", 0x0059},
    // Keys with the 0xE0 prefix.
    {0x90, 259, "MediaTrackPrevious", 0xE010},
    {0x99, 258, "MediaTrackNext", 0xE019},
    {0x9C, 88, "NumpadEnter", 0xE01C},
    {0x9D, 228, "ControlRight", 0xE01D},
    {0xA0, 262, "AudioVolumeMute", 0xE020},
    {0xA1, 266, "LaunchApp2", 0xE021},  // the calculator
    {0xA2, 261, "MediaPlayPause", 0xE022},
    {0xA4, 260, "MediaStop", 0xE024},
    {0xAE, 129, "AudioVolumeDown", 0xE02E},
    {0xB0, 128, "AudioVolumeUp", 0xE030},
    {0xB2, 269, "BrowserHome", 0xE032},
    {0xB3, 133, "NumpadComma", 0xE033},
    {0xB5, 84, "NumpadDivide", 0xE035},
    {0xB7, 70, "PrintScreen", 0xE037},
    {0xB8, 230, "AltRight", 0xE038},
    {0xC5, 72, "Pause", 0x0045},
    {0xC7, 74, "Home", 0xE047},
    {0xC8, 82, "ArrowUp", 0xE048},
    {0xC9, 75, "PageUp", 0xE049},
    {0xCB, 80, "ArrowLeft", 0xE04B},
    {0xCD, 79, "ArrowRight", 0xE04D},
    {0xCF, 77, "End", 0xE04F},
    {0xD0, 81, "ArrowDown", 0xE050},
    {0xD1, 78, "PageDown", 0xE051},
    {0xD2, 73, "Insert", 0xE052},
    {0xD3, 76, "Delete", 0xE053},
    {0xDB, 227, "MetaLeft", 0xE05B},
    {0xDB, 0, "OSLeft", 0x0000},  // Firefox's name for it before version 118
    {0xDC, 231, "MetaRight", 0xE05C},
    {0xDC, 0, "OSRight", 0x0000},  // Firefox's name for it before version 118
    {0xDD, 101, "ContextMenu", 0xE05D},
    {0xDE, 102, "Power", 0xE05E},
    {0xDF, 282, "Sleep", 0xE05F},
    {0xE5, 268, "BrowserSearch", 0xE065},
    {0xE6, 274, "BrowserFavorites", 0xE066},
    {0xE7, 273, "BrowserRefresh", 0xE067},
    {0xE8, 272, "BrowserStop", 0xE068},
    {0xE9, 271, "BrowserForward", 0xE069},
    {0xEA, 270, "BrowserBack", 0xE06A},
    {0xEB, 267, "LaunchApp1", 0xE06B},  // My Computer
    {0xEC, 265, "LaunchMail", 0xE06C},
    {0xED, 263, "MediaSelect", 0xE06D},
};

}  // namespace

// The span views the constant array itself, so it stays valid for the whole run and callers may
// keep it.
std::span<const KeyRow> KeyTable() {
  return kKeys;
}

int DirectInputOfUsbUsage(int usbUsage) {
  for (const KeyRow& row : kKeys) {
    // Usage 0 must be ruled out first: the OSLeft row has 0 in this column, so an unknown key
    // reported as 0 would otherwise come back as 0xDB.
    if (usbUsage != 0 && row.usbUsage == usbUsage) {
      return row.directInput;
    }
  }
  return 0;
}

// The match is exact and case-sensitive. Both of a key's names lead to one code: "MetaLeft" and
// "OSLeft" each give 0xDB.
int DirectInputOfWebCode(std::string_view webCode) {
  for (const KeyRow& row : kKeys) {
    // The second row of 0x2B has an empty name, so without this test an event with an empty code
    // would be taken for that key.
    if (!webCode.empty() && row.webCode == webCode) {
      return row.directInput;
    }
  }
  return 0;
}

int DirectInputOfWindowsScan(int scanCode, bool extended) {
  // Brings the two arguments into the form the table's column uses. Scan 0x1D stays 0x001D, the
  // left Control (0x1D); with the extended bit it becomes 0xE01D, the right one (0x9D). The mask
  // drops anything above the low byte, so higher bits left in by a caller don't spoil the match.
  const int wanted = (scanCode & 0xFF) | (extended ? 0xE000 : 0);
  for (const KeyRow& row : kKeys) {
    // Scan 0 without the extended bit makes 0, which is also the blank in this column, and must
    // not match a blank row.
    if (wanted != 0 && row.windowsScan == wanted) {
      return row.directInput;
    }
  }
  return 0;
}

// Not a full inverse of DirectInputOfUsbUsage: usages 49 and 50 both give 0x2B, but 0x2B gives
// back 49, whose row comes first.
int UsbUsageOf(int directInput) {
  for (const KeyRow& row : kKeys) {
    // Skipping a blank cell rather than returning it lets the scan go on to a later row of the
    // same code.
    if (row.directInput == directInput && row.usbUsage != 0) {
      return row.usbUsage;
    }
  }
  return 0;
}

// The view points at a string literal, so it never dangles. For 0xDC it is "MetaRight", as that
// row stands before "OSRight".
std::string_view WebCodeOf(int directInput) {
  for (const KeyRow& row : kKeys) {
    if (row.directInput == directInput && !row.webCode.empty()) {
      return row.webCode;
    }
  }
  return {};
}

// The result still carries the 0xE000 mark, so a caller has to split it: the up arrow, 0xC8, gives
// 0xE048, which is scan 0x48 with the extended bit. Setting or clearing 0x80 in the code could not
// replace the table, since 0x8D gives 0x0059 and Pause, 0xC5, gives a plain 0x0045.
int WindowsScanOf(int directInput) {
  for (const KeyRow& row : kKeys) {
    if (row.directInput == directInput && row.windowsScan != 0) {
      return row.windowsScan;
    }
  }
  return 0;
}

// Expects a DirectInput code, so a platform's own key number has to be translated first. It keeps
// no state: the caller says whether Alt is down and decides which key events to ask about.
bool TogglesFullScreen(int directInput, bool altHeld) {
  constexpr int kF11 = 0x57;
  constexpr int kEnter = 0x1C;
  constexpr int kNumpadEnter = 0x9C;
  const bool enter = directInput == kEnter || directInput == kNumpadEnter;
  // F11 counts with or without Alt, while Enter alone gives false and stays an ordinary key.
  return directInput == kF11 || (enter && altHeld);
}

}  // namespace kit
