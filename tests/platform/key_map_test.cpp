/*
 * Checks the mapping from SDL scancodes to DirectInput key codes from three sides. The first test
 * takes the keys of two real keyboards and wants a distinct, usable code for each. The second pins
 * chosen keys to exact values, which distinctness alone would not catch if two codes were swapped.
 * The third walks the whole scancode range, so it also finds clashes among keys that neither list
 * names. Throughout, 0 means that a key has no code.
 */
#include "platform/sdl/key_map.h"

#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <map>
#include <set>
#include <vector>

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

TEST(KeyMap, EveryKeyOfBothKeyboardsHasItsOwnCode) {
  // Guards the hand-written list against a lost line. A key listed twice in place of another would
  // keep the count right, but it would fail below as sharing its own code.
  ASSERT_EQ(k104Keys.size(), 104u);
  std::map<int, SDL_Scancode> owner;
  std::vector<SDL_Scancode> all = k104Keys;
  all.insert(all.end(), kJapaneseKeys.begin(), kJapaneseKeys.end());
  for (SDL_Scancode key : all) {
    const int code = kit::DirectInputCode(key);
    EXPECT_GT(code, 0) << SDL_GetScancodeName(key);
    // Codes index the 256-entry key state that GetHitKeyStateAll fills, so 255 is the highest
    // usable one.
    EXPECT_LT(code, 256) << SDL_GetScancodeName(key);
    // emplace leaves an existing entry alone and returns an iterator to it, so on a clash the
    // message can name both the new key and the one that took the code first.
    const auto [at, fresh] = owner.emplace(code, key);
    EXPECT_TRUE(fresh) << SDL_GetScancodeName(key) << " shares code " << code << " with "
                       << SDL_GetScancodeName(at->second);
  }
}

// Keys that do the same job in two places keep separate codes, often 0x80 apart: Return is 0x1C
// and the keypad's Enter 0x9C. A change to the map that folds such a pair together fails here.
TEST(KeyMap, KeysGetTheirDirectInputCodes) {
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
    EXPECT_EQ(kit::DirectInputCode(key), code) << SDL_GetScancodeName(key);
  }
}

// Groups all scancodes by their code, then checks the size of each group. The backslash pair can
// only be seen here, since the list of 104 keys has no NONUSHASH.
TEST(KeyMap, OnlyTheTwoNamesOfOnePlaceShareACode) {
  std::map<int, std::set<int>> keysOfCode;
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    const int code = kit::DirectInputCode(static_cast<SDL_Scancode>(key));
    // Scancodes without a code are left out; they all give 0 and would otherwise count as one
    // large clash.
    if (code != 0) {
      keysOfCode[code].insert(key);
    }
  }
  for (const auto& [code, keys] : keysOfCode) {
    if (code == 0x2B) {  // backslash, and the ISO keyboard's # in the same place
      // Compares the whole set, so the test fails both when a third key joins this code and when
      // one of the two loses it.
      EXPECT_EQ(keys, (std::set<int>{SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}));
    } else {
      EXPECT_EQ(keys.size(), 1u) << "code " << code;
    }
  }
  EXPECT_EQ(kit::DirectInputCode(SDL_SCANCODE_UNKNOWN), 0);
  // SDL_NUM_SCANCODES is one past the last value the loop above tries, so this checks that a
  // number outside the range also gives 0.
  EXPECT_EQ(kit::DirectInputCode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
}

}  // namespace
