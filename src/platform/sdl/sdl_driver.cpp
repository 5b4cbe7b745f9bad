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

}  // namespace kit::sdl
