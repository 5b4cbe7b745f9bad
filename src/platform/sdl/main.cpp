// The process entry outside Windows, where WinMain is the game's own entry.
#include "platform/kit.h"
#include "platform/sdl/kit_internal.h"

#if !defined(_WIN32)
int main() {
  WinMain(nullptr, nullptr, nullptr, 0);
  return kit::ExitStatus();
}
#endif
