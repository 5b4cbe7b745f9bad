#include "platform/sdl/sdl_driver.h"

#include <variant>

#include "platform/sdl/host_state.h"

namespace kit::sdl {

SDL_Window* Window() {
  const auto& host = TheHost();
  return host ? host->window.get() : nullptr;
}

namespace {

X11Link* Link() {
  const auto& host = TheHost();
  return host ? host->Link() : nullptr;
}

}  // namespace

SDL_Renderer* Renderer() {
  const auto& host = TheHost();
  const auto* openGl = host ? std::get_if<OpenGlPath>(&host->path) : nullptr;
  return openGl != nullptr ? openGl->renderer.get() : nullptr;
}

SDL_Texture* PictureTexture() {
  const auto& host = TheHost();
  const auto* openGl = host ? std::get_if<OpenGlPath>(&host->path) : nullptr;
  return openGl != nullptr ? openGl->texture.get() : nullptr;
}

X11Pictures HowPicturesReachX11() {
  const X11Link* link = Link();
  if (link == nullptr) {
    return X11Pictures::NotThroughTheLink;
  }
  if (link->DrawsOnTheServer()) {
    return X11Pictures::DrawnOnTheServer;
  }
  return link->SharesMemory() ? X11Pictures::SharedMemory : X11Pictures::InTheRequests;
}

void DetachSharedMemoryOnTheServer() {
  if (X11Link* link = Link()) {
    link->DetachOnTheServer();
  }
}

void LoseTheDrawingOnTheServer() {
  if (X11Link* link = Link()) {
    link->LoseTheDrawingOnTheServer();
  }
}

}  // namespace kit::sdl
