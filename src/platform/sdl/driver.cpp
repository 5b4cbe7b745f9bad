// The driver interface of kit_internal.h, for the kit's entry point, tests,
// tools and benchmarks: configuration taken at the next DxLib_Init, and
// access to the running session (its window, renderer and font, scripted
// key events, closing, reading the back buffer).
#include <SDL.h>

#include <algorithm>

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

void SetStartInFullScreen(bool on) {
  TheState().config.startInFullScreen = on;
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

// In a window larger than the picture each of its pixels is a square block
// of the window's, as many a side as the renderer's whole scale; the
// picture is one pixel of each block.
bool SaveBackBuffer(const std::string& path) {
  if (!FlushText()) {
    return false;
  }
  float scaleX = 1;
  float scaleY = 1;
  SDL_RenderGetScale(Renderer(), &scaleX, &scaleY);
  const int scale = std::max(1, static_cast<int>(scaleX));
  std::vector<Uint32> shown(static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx * scale *
                            scale);
  const int shownPitch = kScreenWidthPx * scale * static_cast<int>(sizeof(Uint32));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidthPx, kScreenHeightPx, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) {
    return false;
  }
  bool saved = SDL_RenderReadPixels(Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                                    shownPitch) == 0;
  for (int y = 0; saved && y < kScreenHeightPx; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < kScreenWidthPx; ++x) {
      row[x] = shown[static_cast<std::size_t>(y) * scale * kScreenWidthPx * scale + x * scale];
    }
  }
  saved = saved && SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

}  // namespace kit
