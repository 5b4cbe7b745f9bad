// Random numbers: GetRand, from the session's generator, which DxLib_Init
// seeds from the millisecond clock (or a tool's fixed seed).
#include <random>

#include "platform/kit.h"
#include "platform/sdl/state.h"

int GetRand(int max) {
  kit::Session* session = kit::Current();
  if (session == nullptr || max <= 0) {
    return 0;
  }
  return std::uniform_int_distribution<int>(0, max)(session->random);
}
