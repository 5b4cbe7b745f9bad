#include "platform/sdl/sdl_driver.h"

#include "platform/sdl/host_state.h"

namespace kit::sdl {

SDL_Window* Window() {
  const auto& host = TheHost();
  return host ? host->window.get() : nullptr;
}

SDL_Renderer* Renderer() {
  const auto& host = TheHost();
  return host ? host->renderer.get() : nullptr;
}

X11Pictures HowPicturesReachX11() {
  const auto& host = TheHost();
  if (!host || !host->x11 || host->renderer) {
    return X11Pictures::NotThroughTheLink;
  }
  if (host->x11->DrawsOnTheServer()) {
    return X11Pictures::DrawnOnTheServer;
  }
  return host->x11->SharesMemory() ? X11Pictures::SharedMemory : X11Pictures::InTheRequests;
}

void DetachSharedMemoryOnTheServer() {
  const auto& host = TheHost();
  if (host && host->x11) {
    host->x11->DetachOnTheServer();
  }
}

void LoseTheDrawingOnTheServer() {
  const auto& host = TheHost();
  if (host && host->x11) {
    host->x11->LoseTheDrawingOnTheServer();
  }
}

}  // namespace kit::sdl
