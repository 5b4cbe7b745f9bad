/*
 * Looks up the running host session anew at every call, so without one the getters give null and
 * the two calls that take things from the X server do nothing. The pointers handed out still
 * belong to the session and must not be kept past its end.
 */
#include "platform/sdl/sdl_driver.h"

#include <variant>

#include "platform/sdl/host_state.h"
#include "platform/sdl/x11_drawing.h"
#include "platform/sdl/x11_image.h"

namespace kit::sdl {

SDL_Window* Window() {
  const auto& host = TheHost();
  return host ? host->window.get() : nullptr;
}

namespace {

LinkPath* Link() {
  auto& host = TheHost();
  return host ? host->Link() : nullptr;
}

}  // namespace

SDL_Renderer* Renderer() {
  const auto& host = TheHost();
  // On another path get_if yields null, where std::get would throw.
  const auto* openGl = host ? std::get_if<OpenGlPath>(&host->path) : nullptr;
  return openGl != nullptr ? openGl->renderer.get() : nullptr;
}

SDL_Texture* PictureTexture() {
  const auto& host = TheHost();
  const auto* openGl = host ? std::get_if<OpenGlPath>(&host->path) : nullptr;
  return openGl != nullptr ? openGl->texture.get() : nullptr;
}

X11Pictures HowPicturesReachX11() {
  const LinkPath* link = Link();
  if (link == nullptr) {
    return X11Pictures::NotThroughTheLink;
  }
  // Asked before the image: a link that has a drawing counts as drawn on the server, whatever its
  // image says of shared memory.
  if (link->drawing) {
    return X11Pictures::DrawnOnTheServer;
  }
  return link->image->SharesMemory() ? X11Pictures::SharedMemory : X11Pictures::InTheRequests;
}

void DetachSharedMemoryOnTheServer() {
  if (LinkPath* link = Link()) {
    link->image->DetachOnTheServer();
  }
}

void LoseTheDrawingOnTheServer() {
  // A link without a drawing, which sends pixels instead, is left as it is.
  if (LinkPath* link = Link(); link != nullptr && link->drawing) {
    link->drawing->LoseOnTheServer();
  }
}

}  // namespace kit::sdl
