// The program's entry and its only loop: messages, clear, keyboard, input
// step, draw step, present, once per frame.
//
// The loop keeps no clock of its own. ScreenFlip returns once per frame, so
// every duration in the game is a count of frames. Before it, the loop tells
// the kit whether the screen stands still, so that a screen waiting for a
// key costs nothing while it waits.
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

// Whether the screen just drawn stands still: nothing on it runs by itself
// and no key is held, so the frames after it are the same until a key goes
// down. The menu and the tutorial page move only with keys; game over draws
// the same every frame once the star stands on a column.
bool StandsStill() {
  for (const std::int32_t held : KeyHoldFrames) {
    if (held != 0) {
      return false;
    }
  }
  switch (screen) {
    case Screen::Menu:
    case Screen::Tutorial:
      return true;
    case Screen::Game:
      return game.timeLeft == 0 && game.playerX % kColumnWidthPx == 0;
  }
  return false;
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
      SetStillScreenFlag(StandsStill() ? TRUE : FALSE);
      if (ScreenFlip() != 0) {
        break;
      }
    }
  }
  DxLib_End();
  return 0;
}
