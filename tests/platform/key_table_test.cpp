// The one key table, seen from each platform: SDL's scancodes, the
// browser's KeyboardEvent.code, Windows' scan codes.
#include "platform/core/input/key_table.h"

#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/game_kit.h"

namespace {

// The keys of a US 104-key keyboard.
const std::vector<SDL_Scancode> k104Keys{
    SDL_SCANCODE_ESCAPE,
    SDL_SCANCODE_F1,
    SDL_SCANCODE_F2,
    SDL_SCANCODE_F3,
    SDL_SCANCODE_F4,
    SDL_SCANCODE_F5,
    SDL_SCANCODE_F6,
    SDL_SCANCODE_F7,
    SDL_SCANCODE_F8,
    SDL_SCANCODE_F9,
    SDL_SCANCODE_F10,
    SDL_SCANCODE_F11,
    SDL_SCANCODE_F12,
    SDL_SCANCODE_PRINTSCREEN,
    SDL_SCANCODE_SCROLLLOCK,
    SDL_SCANCODE_PAUSE,
    SDL_SCANCODE_GRAVE,
    SDL_SCANCODE_1,
    SDL_SCANCODE_2,
    SDL_SCANCODE_3,
    SDL_SCANCODE_4,
    SDL_SCANCODE_5,
    SDL_SCANCODE_6,
    SDL_SCANCODE_7,
    SDL_SCANCODE_8,
    SDL_SCANCODE_9,
    SDL_SCANCODE_0,
    SDL_SCANCODE_MINUS,
    SDL_SCANCODE_EQUALS,
    SDL_SCANCODE_BACKSPACE,
    SDL_SCANCODE_TAB,
    SDL_SCANCODE_Q,
    SDL_SCANCODE_W,
    SDL_SCANCODE_E,
    SDL_SCANCODE_R,
    SDL_SCANCODE_T,
    SDL_SCANCODE_Y,
    SDL_SCANCODE_U,
    SDL_SCANCODE_I,
    SDL_SCANCODE_O,
    SDL_SCANCODE_P,
    SDL_SCANCODE_LEFTBRACKET,
    SDL_SCANCODE_RIGHTBRACKET,
    SDL_SCANCODE_BACKSLASH,
    SDL_SCANCODE_CAPSLOCK,
    SDL_SCANCODE_A,
    SDL_SCANCODE_S,
    SDL_SCANCODE_D,
    SDL_SCANCODE_F,
    SDL_SCANCODE_G,
    SDL_SCANCODE_H,
    SDL_SCANCODE_J,
    SDL_SCANCODE_K,
    SDL_SCANCODE_L,
    SDL_SCANCODE_SEMICOLON,
    SDL_SCANCODE_APOSTROPHE,
    SDL_SCANCODE_RETURN,
    SDL_SCANCODE_LSHIFT,
    SDL_SCANCODE_Z,
    SDL_SCANCODE_X,
    SDL_SCANCODE_C,
    SDL_SCANCODE_V,
    SDL_SCANCODE_B,
    SDL_SCANCODE_N,
    SDL_SCANCODE_M,
    SDL_SCANCODE_COMMA,
    SDL_SCANCODE_PERIOD,
    SDL_SCANCODE_SLASH,
    SDL_SCANCODE_RSHIFT,
    SDL_SCANCODE_LCTRL,
    SDL_SCANCODE_LGUI,
    SDL_SCANCODE_LALT,
    SDL_SCANCODE_SPACE,
    SDL_SCANCODE_RALT,
    SDL_SCANCODE_RGUI,
    SDL_SCANCODE_APPLICATION,
    SDL_SCANCODE_RCTRL,
    SDL_SCANCODE_INSERT,
    SDL_SCANCODE_HOME,
    SDL_SCANCODE_PAGEUP,
    SDL_SCANCODE_DELETE,
    SDL_SCANCODE_END,
    SDL_SCANCODE_PAGEDOWN,
    SDL_SCANCODE_UP,
    SDL_SCANCODE_LEFT,
    SDL_SCANCODE_DOWN,
    SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_NUMLOCKCLEAR,
    SDL_SCANCODE_KP_DIVIDE,
    SDL_SCANCODE_KP_MULTIPLY,
    SDL_SCANCODE_KP_MINUS,
    SDL_SCANCODE_KP_7,
    SDL_SCANCODE_KP_8,
    SDL_SCANCODE_KP_9,
    SDL_SCANCODE_KP_PLUS,
    SDL_SCANCODE_KP_4,
    SDL_SCANCODE_KP_5,
    SDL_SCANCODE_KP_6,
    SDL_SCANCODE_KP_1,
    SDL_SCANCODE_KP_2,
    SDL_SCANCODE_KP_3,
    SDL_SCANCODE_KP_ENTER,
    SDL_SCANCODE_KP_0,
    SDL_SCANCODE_KP_PERIOD,
};

// What a Japanese 109-key keyboard adds: ろ, ¥, カタカナ/ひらがな, 変換, 無変換.
const std::vector<SDL_Scancode> kJapaneseKeys{
    SDL_SCANCODE_INTERNATIONAL1, SDL_SCANCODE_INTERNATIONAL3, SDL_SCANCODE_INTERNATIONAL2,
    SDL_SCANCODE_INTERNATIONAL4, SDL_SCANCODE_INTERNATIONAL5,
};

// Each key must get a code from 1 to 255: 0 is the answer for a key without a code, and a key
// snapshot has 256 bytes, one for each code. The map remembers which key took a code first, so a
// clash names both keys.
TEST(KeyTable, EveryKeyOfBothKeyboardsHasItsOwnCode) {
  // Guards the hand-written list, since a key left out would otherwise go untested without a
  // failure. A key listed twice keeps the count right but fails below, where it shares a code with
  // itself.
  ASSERT_EQ(k104Keys.size(), 104u);
  std::map<int, SDL_Scancode> owner;
  std::vector<SDL_Scancode> all = k104Keys;
  all.insert(all.end(), kJapaneseKeys.begin(), kJapaneseKeys.end());
  for (SDL_Scancode key : all) {
    // An SDL scancode can be passed as it is, because SDL numbers its scancodes after the USB HID
    // keyboard usages.
    const int code = kit::DirectInputOfUsbUsage(key);
    EXPECT_GT(code, 0) << SDL_GetScancodeName(key);
    EXPECT_LT(code, 256) << SDL_GetScancodeName(key);
    // emplace leaves an existing entry alone, so on a clash at still points to the first owner,
    // which the message reports.
    const auto [at, fresh] = owner.emplace(code, key);
    EXPECT_TRUE(fresh) << SDL_GetScancodeName(key) << " shares code " << code << " with "
                       << SDL_GetScancodeName(at->second);
  }
}

// Pins codes to fixed numbers. The uniqueness and round-trip tests would still pass if two keys
// had swapped their codes throughout the table; this one would not.
TEST(KeyTable, KeysGetTheirDirectInputCodes) {
  // Keys that share a set-1 code with another key differ by 0x80: Return is 0x1C and the keypad's
  // Enter 0x1C + 0x80 = 0x9C.
  const std::vector<std::pair<SDL_Scancode, int>> known{
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_DOWN, 0xD0},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_LGUI, 0xDB},
      {SDL_SCANCODE_INTERNATIONAL2, 0x70},
      {SDL_SCANCODE_INTERNATIONAL1, 0x73},
      {SDL_SCANCODE_INTERNATIONAL4, 0x79},
      {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
  };
  for (auto [key, code] : known) {
    EXPECT_EQ(kit::DirectInputOfUsbUsage(key), code) << SDL_GetScancodeName(key);
  }
}

// Turns the table round over SDL's whole scancode range, not just the keys of the two keyboards
// above, so a stray mapping of a rare key onto a used code is found too.
TEST(KeyTable, OnlyTheTwoNamesOfOnePlaceShareACode) {
  std::map<int, std::set<int>> keysOfCode;
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    const int code = kit::DirectInputOfUsbUsage(key);
    // Keys without a code all answer 0, which is no clash, so they stay out of the map.
    if (code != 0) {
      keysOfCode[code].insert(key);
    }
  }
  for (const auto& [code, keys] : keysOfCode) {
    if (code == 0x2B) {  // backslash, and the ISO keyboard's # in the same place
      // Compares the whole set, so a third key on this code fails, and so does the loss of either
      // of the two.
      EXPECT_EQ(keys, (std::set<int>{SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}));
    } else {
      EXPECT_EQ(keys.size(), 1u) << "code " << code;
    }
  }
  EXPECT_EQ(kit::DirectInputOfUsbUsage(SDL_SCANCODE_UNKNOWN), 0);
  // The first value past the loop's range: a usage beyond the scancodes must give 0 like an
  // unknown key.
  EXPECT_EQ(kit::DirectInputOfUsbUsage(SDL_NUM_SCANCODES), 0);
}

// Each platform's name for each key the game reads leads back to its code.
TEST(KeyTable, EveryKeyTheGameReadsCanBeReachedOnEveryPlatform) {
  for (int code : {kScanEscape, kScanReturn, kScanUp, kScanLeft, kScanRight, kScanDown}) {
    // The trace prints the code in decimal, so 0xC8 appears as 200.
    SCOPED_TRACE("code " + std::to_string(code));
    const int usb = kit::UsbUsageOf(code);
    EXPECT_NE(usb, 0);
    EXPECT_EQ(kit::DirectInputOfUsbUsage(usb), code);
    const std::string_view web = kit::WebCodeOf(code);
    EXPECT_FALSE(web.empty());
    EXPECT_EQ(kit::DirectInputOfWebCode(web), code);
    const int windows = kit::WindowsScanOf(code);
    EXPECT_NE(windows, 0);
    // WindowsScanOf packs the prefix above the scan code, while the lookup wants them apart. A
    // value of 0xE048 splits into 0x48 and true, which leads to 0xC8.
    EXPECT_EQ(kit::DirectInputOfWindowsScan(windows & 0xFF, (windows & 0xE000) != 0), code);
  }
}

// No name stands for two codes in any column, and every row's names lead to
// its code.
TEST(KeyTable, EachColumnNamesEachKeyOnce) {
  std::map<int, int> usb;
  // The keys are views, not copies, so the characters behind each row's webCode must outlive the
  // use of this map.
  std::map<std::string_view, int> web;
  std::map<int, int> windows;
  for (const kit::KeyRow& row : kit::KeyTable()) {
    SCOPED_TRACE("code " + std::to_string(row.directInput));
    EXPECT_GT(row.directInput, 0);
    EXPECT_LT(row.directInput, 256);
    // A zero or empty column means that the row has no such name. More than one row may lack a
    // name, so these are skipped rather than counted as duplicates.
    if (row.usbUsage != 0) {
      EXPECT_TRUE(usb.emplace(row.usbUsage, row.directInput).second) << row.usbUsage;
      EXPECT_EQ(kit::DirectInputOfUsbUsage(row.usbUsage), row.directInput);
    }
    if (!row.webCode.empty()) {
      EXPECT_TRUE(web.emplace(row.webCode, row.directInput).second) << row.webCode;
      EXPECT_EQ(kit::DirectInputOfWebCode(row.webCode), row.directInput);
    }
    // Only uniqueness is checked for this column; the way back from a Windows scan code is tested
    // with fixed cases below.
    if (row.windowsScan != 0) {
      EXPECT_TRUE(windows.emplace(row.windowsScan, row.directInput).second) << row.windowsScan;
    }
  }
  EXPECT_EQ(kit::DirectInputOfWebCode(""), 0);
  // An unknown name gives 0, which cannot be mistaken for a key, as each row's code is above 0.
  EXPECT_EQ(kit::DirectInputOfWebCode("NoSuchKey"), 0);
}

// Windows' scan codes are the set-1 codes with the extended bit for the
// 0xE0 keys, except for the pair at 0x45.
TEST(KeyTable, WindowsScanCodesAndTheirExtendedBit) {
  struct Case {
    int scanCode;
    bool extended;
    int directInput;
  };
  // The extended bit normally adds 0x80: 0x1C stays 0x1C without it and becomes 0x9C with it. At
  // 0x45 it works the other way round: the plain code gives 0xC5 and the extended one 0x45. Scan
  // code 0 gives 0, no key.
  for (const Case& c : {Case{0x01, false, 0x01}, Case{0x1C, false, 0x1C}, Case{0x1C, true, 0x9C},
                        Case{0x48, true, 0xC8}, Case{0x48, false, 0x48}, Case{0x4B, true, 0xCB},
                        Case{0x1D, true, 0x9D}, Case{0x38, true, 0xB8}, Case{0x45, false, 0xC5},
                        Case{0x45, true, 0x45}, Case{0x73, false, 0x73}, Case{0x00, false, 0}}) {
    EXPECT_EQ(kit::DirectInputOfWindowsScan(c.scanCode, c.extended), c.directInput)
        << std::hex << c.scanCode << (c.extended ? " extended" : "");
  }
}

// One rule for every host: F11, or either Enter with Alt held.
TEST(KeyTable, F11AndAltEnterSwitchFullScreen) {
  struct Case {
    int directInput;
    bool altHeld;
    bool toggles;
  };
  // F11 (0x57) toggles with or without Alt, while both Enters, 0x1C and 0x9C, need it. The last
  // three cases hold Alt with other codes, 0 for no key among them, so that Alt by itself is never
  // enough.
  for (const Case& c : {Case{0x57, false, true}, Case{0x57, true, true}, Case{0x1C, true, true},
                        Case{0x9C, true, true}, Case{0x1C, false, false}, Case{0x9C, false, false},
                        Case{0x44, true, false}, Case{0x38, true, false}, Case{0, true, false}}) {
    EXPECT_EQ(kit::TogglesFullScreen(c.directInput, c.altHeld), c.toggles)
        << std::hex << c.directInput << (c.altHeld ? " with Alt" : "");
  }
}

}  // namespace
