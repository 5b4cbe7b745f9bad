// The page's entry: the game's own, run once the page has loaded, in the
// language and at the speed the page asks for.
#include "platform/game_kit.h"
#include "platform/web/language.h"
#include "platform/web/speed.h"

int main() {
  kit::browser::TakePagesLanguage();
  kit::browser::TakePagesSpeed();
  WinMain(nullptr, nullptr, nullptr, 0);
  return 0;
}
