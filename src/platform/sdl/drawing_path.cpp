#include "platform/sdl/drawing_path.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace kit::sdl {
namespace {

// A render node is how Linux offers a GPU to an unprivileged program.
bool HasUsableRenderNode() {
  constexpr const char* kDriDirectory = "/dev/dri";
  DIR* directory = opendir(kDriDirectory);
  if (directory == nullptr) {
    return false;
  }
  bool usable = false;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, 7) == "renderD") {
      const std::string path = std::string(kDriDirectory) + "/" + std::string(name);
      if (access(path.c_str(), R_OK | W_OK) == 0) {
        usable = true;
        break;
      }
    }
  }
  closedir(directory);
  return usable;
}

}  // namespace

bool DisplayIsAcrossALink(const char* display) {
  if (display == nullptr || *display == '\0') {
    return false;
  }
  const std::string_view name = display;
  return name.front() != ':' && name.front() != '/' && name.substr(0, 5) != "unix:";
}

bool UseAcceleratedRenderer() {
  if (const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER); driver != nullptr && *driver) {
    return std::strcmp(driver, "software") != 0;
  }
  // "0" or "software" keeps the window surface in memory; "1" or a driver's
  // name asks for a texture behind it.
  if (const char* framebuffer = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
      framebuffer != nullptr && *framebuffer) {
    return std::strcmp(framebuffer, "0") != 0 && std::strcmp(framebuffer, "software") != 0;
  }
  return HasUsableRenderNode() && !DisplayIsAcrossALink(SDL_getenv("DISPLAY"));
}

}  // namespace kit::sdl
