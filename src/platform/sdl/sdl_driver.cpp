#include "platform/sdl/sdl_driver.h"

#include "platform/sdl/host_state.h"

namespace kit {

SDL_Window* Window() {
  const auto& host = sdl::TheHost();
  return host ? host->window.get() : nullptr;
}

SDL_Renderer* Renderer() {
  const auto& host = sdl::TheHost();
  return host ? host->renderer.get() : nullptr;
}

}  // namespace kit
