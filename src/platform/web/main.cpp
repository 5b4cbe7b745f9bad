// The page's entry: the game's own, run once the page has loaded.
#include "platform/game_kit.h"

int main() {
  WinMain(nullptr, nullptr, nullptr, 0);
  return 0;
}
