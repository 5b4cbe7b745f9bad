// The page's entry: the game's own, run once the page has loaded, in the
// language the page asks for.
#include "platform/game_kit.h"
#include "platform/web/language.h"

int main() {
  kit::browser::TakePagesLanguage();
  WinMain(nullptr, nullptr, nullptr, 0);
  return 0;
}
