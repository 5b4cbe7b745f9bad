// The program's entry and its only loop: messages, clear, keyboard, input
// step, draw step, present, once per frame.
//
// The loop keeps no clock of its own. ScreenFlip returns once per frame, so
// every duration in the game is a count of frames.
#include <array>

#include "game/frame.h"
#include "game/state.h"
#include "platform/game_kit.h"
#include "screens/menu.h"
#include "screens/tutorial.h"
#include "shared/loop_state.h"

namespace {

void RunInputStep() {
  switch (screen) {
    case Screen::Menu:
      MenuInput();
      break;
    case Screen::Game:
      GameInput();
      break;
    case Screen::Tutorial:
      // The page's only key lives here: it has no input step of its own.
      if (CheckHitKey(kScanEscape) != 0) {
        screen = Screen::Menu;
      }
      break;
  }
}

// Runs after the input step, so a screen chosen by it is drawn in the same
// frame.
void RunDrawStep() {
  switch (screen) {
    case Screen::Menu:
      MenuDraw();
      break;
    case Screen::Game:
      GameFrame();
      break;
    case Screen::Tutorial:
      TutorialDraw();
      break;
  }
}

}  // namespace

int KIT_ENTRY WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (ChangeWindowMode(TRUE) != 0) {
    return 0;
  }
  if (DxLib_Init() != 0) {
    return 0;  // the kit did not start, so there is nothing to end
  }
  // The first presentation shows the cleared window before any frame is drawn.
  if (SetDrawScreen(DX_SCREEN_BACK) == 0 && ScreenFlip() == 0) {
    std::array<char, kScanCodeCount> snapshot{};
    while (ProcessMessage() == 0 && ClearDrawScreen() == 0) {
      GetHitKeyStateAll(snapshot.data());
      UpdateKeyHoldFrames(snapshot);
      RunInputStep();
      RunDrawStep();
      if (ScreenFlip() != 0) {
        break;
      }
    }
  }
  DxLib_End();
  return 0;
}
