// The page's entry: the game's own, run once the page has loaded, in the
// language and at the speed the page asks for, or playing the replay its
// address holds, in the replay's language.
#include "platform/game_kit.h"
#include "platform/web/language.h"
#include "platform/web/replay.h"
#include "platform/web/speed.h"

int main() {
  if (const auto language = kit::browser::TakeSharedReplay()) {
    kit::browser::ShowPagesLanguage(*language);
  } else {
    kit::browser::TakePagesLanguage();
  }
  kit::browser::TakePagesSpeed();
  WinMain(nullptr, nullptr, nullptr, 0);
  return 0;
}
