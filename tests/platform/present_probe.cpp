/*
 * Defines SDL_RenderPresent in the binary itself, so each call bound to it passes the finished
 * frame to beforePresent before SDL's own function shows it.
 */
#include "present_probe.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "platform/game_kit.h"

namespace present_probe {

std::function<void(const std::vector<Uint32>& frame)> beforePresent;

}  // namespace present_probe

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  if (present_probe::beforePresent) {
    std::vector<Uint32> frame(static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.data(),
                             kScreenWidthPx * 4) != 0) {
      frame.clear();
    }
    present_probe::beforePresent(frame);
  }
  // RTLD_NEXT searches past this binary's definition; calling the function by name would recurse.
  // Being static, the lookup runs once.
  static const auto sdls =
      reinterpret_cast<void (*)(SDL_Renderer*)>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (sdls == nullptr) {
    std::fprintf(stderr, "no SDL_RenderPresent after this binary's\n");
    std::abort();
  }
  sdls(renderer);
}
