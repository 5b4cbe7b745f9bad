// The whole game played by a game pad through WinMain on the real kit
// (headless), beside the same play by the keyboard: the menu, a game with
// moves by the stick and the d-pad, a pad pulled out while it holds a move,
// another plugged in, and Esc back to the menu. Frame by frame, the game must
// go exactly as it goes by the keys.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/state.h"
#include "game_printers.h"
#include "platform/core/driver.h"
#include "platform/game_kit.h"
#include "shared/loop_state.h"
#include "virtual_pad.h"

namespace {

constexpr int kFull = 32767;
constexpr unsigned kSeed = 7;

// What the player does, frame by frame, by keys and by pad alike.
constexpr int kEnterDownFrame = 3;
constexpr int kEnterUpFrame = 5;
constexpr int kRightFromFrame = 10;  // the stick
constexpr int kRightUntilFrame = 60;
constexpr int kLeftFromFrame = 80;  // the d-pad, held until the pad is pulled out
constexpr int kPulledOutFrame = 100;
constexpr int kPluggedInFrame = 110;
constexpr int kEscDownFrame = 120;
constexpr int kEscUpFrame = 122;
constexpr int kLastFrame = 140;

struct Frame {
  Screen screen;
  GameState game;

  bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& frame, std::ostream* out) {
  PrintTo(frame.screen, out);
  *out << ' ';
  PrintTo(frame.game, out);
}

// Runs the program with the hook playing the frames, from the program's
// first state, and returns its state after every frame.
std::vector<Frame> Play(std::function<void(int frame)> play) {
  screen = Screen::Menu;
  game = GameState{};
  KeyHoldFrames = {};
  std::vector<Frame> frames;
  kit::SetFrameHooks({
      .beforeEvents =
          [&play](int frame) {
            if (frame > kLastFrame) {
              kit::RequestClose();
            } else {
              play(frame);
            }
          },
      .beforePresent = nullptr,
      .afterPresent =
          [&frames](int frame) {
            if (frame >= 0) {
              frames.push_back({screen, game});
            }
          },
  });
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  kit::SetFrameHooks({});
  EXPECT_EQ(kit::ExitStatus(), 0);
  return frames;
}

bool Within(int frame, int from, int until) {
  return frame >= from && frame < until;
}

std::vector<int> KeysAt(int frame) {
  std::vector<int> keys;
  if (Within(frame, kEnterDownFrame, kEnterUpFrame)) {
    keys.push_back(kScanReturn);
  }
  if (Within(frame, kRightFromFrame, kRightUntilFrame)) {
    keys.push_back(kScanRight);
  }
  if (Within(frame, kLeftFromFrame, kPulledOutFrame)) {
    keys.push_back(kScanLeft);
  }
  if (Within(frame, kEscDownFrame, kEscUpFrame)) {
    keys.push_back(kScanEscape);
  }
  return keys;
}

TEST(PadGame, ThePadPlaysTheWholeGameExactlyAsTheKeysDo) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  AllowPadsWithoutFocus();
  kit::SetInstanceLockName("minigame-pad-game-test-" + std::to_string(getpid()));
  kit::SetPacing(false);
  kit::FixRandomSeed(kSeed);

  const std::vector<Frame> byKeys = Play([](int frame) { kit::HoldKeys(KeysAt(frame)); });

  std::optional<VirtualPad> pad;
  const std::vector<Frame> byPad = Play([&pad](int frame) {
    switch (frame) {
      case 0:
      case kPluggedInFrame:
        pad.emplace();
        break;
      case kEnterDownFrame:
        pad->Button(SDL_CONTROLLER_BUTTON_A, true);
        break;
      case kEnterUpFrame:
        pad->Button(SDL_CONTROLLER_BUTTON_A, false);
        break;
      case kRightFromFrame:
        pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, kFull);
        break;
      case kRightUntilFrame:
        pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
        break;
      case kLeftFromFrame:
        pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
        break;
      case kPulledOutFrame:
        pad.reset();
        break;
      case kEscDownFrame:
        pad->Button(SDL_CONTROLLER_BUTTON_B, true);
        break;
      case kEscUpFrame:
        pad->Button(SDL_CONTROLLER_BUTTON_B, false);
        break;
      default:
        break;
    }
  });
  pad.reset();

  ASSERT_EQ(byKeys.size(), static_cast<std::size_t>(kLastFrame + 1));
  // The play did what it meant to: the game was entered, the star went
  // right and back left, and Esc ended the game.
  const GameState start{};
  EXPECT_EQ(byKeys[kEnterDownFrame].screen, Screen::Game);
  EXPECT_GT(byKeys[kLeftFromFrame].game.playerX, start.playerX);
  const GameState& beforeEsc = byKeys[kEscDownFrame - 1].game;
  EXPECT_LT(beforeEsc.playerX, byKeys[kLeftFromFrame].game.playerX);
  EXPECT_EQ(beforeEsc.moving, 0) << "the star stopped on a column";
  EXPECT_EQ(byKeys.back().screen, Screen::Menu);

  ASSERT_EQ(byPad.size(), byKeys.size());
  for (std::size_t frame = 0; frame < byKeys.size(); ++frame) {
    ASSERT_EQ(byPad[frame], byKeys[frame]) << "frame " << frame;
  }
}

}  // namespace
