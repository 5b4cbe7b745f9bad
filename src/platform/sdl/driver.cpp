// The driver interface of kit_internal.h, for the kit's entry point, tests,
// tools and benchmarks: configuration taken at the next DxLib_Init, and
// access to the running session (its window, renderer and font, scripted
// key events, closing, reading the back buffer).
#include <SDL.h>

#include "platform/kit.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/state.h"

namespace kit {

SDL_Window* Window() {
  const Session* session = Current();
  return session != nullptr ? session->window.get() : nullptr;
}

SDL_Renderer* Renderer() {
  const Session* session = Current();
  return session != nullptr ? session->renderer.get() : nullptr;
}

FontFace Font() {
  const Session* session = Current();
  return session != nullptr ? session->face : FontFace{};
}

void SetFrameHooks(FrameHooks hooks) {
  TheState().config.hooks = std::move(hooks);
}

std::function<void(int)> PlayKeys(int lastFrame, std::function<std::vector<int>(int)> keysAt) {
  return [lastFrame, keysAt = std::move(keysAt)](int frame) {
    if (frame > lastFrame) {
      RequestClose();
      return;
    }
    HoldKeys(keysAt(frame));
  };
}

void SetPacing(bool on) {
  TheState().config.pacing = on;
}

void FixRandomSeed(std::optional<unsigned> seed) {
  TheState().config.fixedSeed = seed;
}

void SetInstanceLockName(std::string name) {
  TheState().config.instanceLockName = std::move(name);
}

bool PushKeyEvent(int scanCode, bool down) {
  const SDL_Scancode key = ScancodeOf(scanCode);
  if (key == SDL_SCANCODE_UNKNOWN || Current() == nullptr) {
    return false;
  }
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(Window());
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key;
  event.key.keysym.sym = SDL_GetKeyFromScancode(key);
  return SDL_PushEvent(&event) == 1;
}

void HoldKeys(const std::vector<int>& scanCodes) {
  Session* session = Current();
  if (session == nullptr) {
    return;
  }
  std::set<int>& held = session->heldByHoldKeys;
  const std::set<int> wanted(scanCodes.begin(), scanCodes.end());
  for (int key : held) {
    if (wanted.count(key) == 0) {
      PushKeyEvent(key, false);
    }
  }
  for (int key : wanted) {
    if (held.count(key) == 0) {
      PushKeyEvent(key, true);
    }
  }
  held = wanted;
}

bool FlushText() {
  Session* session = Current();
  return session != nullptr && session->text->Flush();
}

void RequestClose() {
  if (Session* session = Current()) {
    session->closed = true;
  }
}

bool SaveBackBuffer(const std::string& path) {
  if (!FlushText()) {
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidthPx, kScreenHeightPx, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) {
    return false;
  }
  const bool saved = SDL_RenderReadPixels(Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                          surface->pixels, surface->pitch) == 0 &&
                     SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

}  // namespace kit
