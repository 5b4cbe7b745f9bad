#include "platform/sdl/drawing_path.h"

#include <SDL.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <unistd.h>

#include "platform/sdl/x11_drawing.h"
#include "platform/sdl/x11_image.h"
#include "platform/sdl/xlib.h"

namespace kit::sdl {
namespace {

// A display this close to 60 Hz with vsync gives one frame per refresh.
constexpr int kLowestVsyncHz = 59;
constexpr int kHighestVsyncHz = 61;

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

// Vsync is the clock only where it truly waits for a refresh of about 60 Hz.
bool VsyncHoldsFrameRate(SDL_Renderer* renderer, SDL_Window* window) {
  SDL_RendererInfo info{};
  SDL_DisplayMode mode{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_GetWindowDisplayMode(window, &mode) != 0) {
    return false;
  }
  const bool vsync =
      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
  return vsync && mode.refresh_rate >= kLowestVsyncHz && mode.refresh_rate <= kHighestVsyncHz;
}

TextureHandle MakePictureTexture(SDL_Renderer* renderer) {
  return TextureHandle(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, kPictureWidthPx,
                                         kPictureHeightPx));
}

// The picture as a streaming texture, scaled by the renderer by the largest
// whole factor that fits, centred between black bars, each of its pixels a
// square block of the window's, never blurred. None where the window is
// not made for OpenGL or a part of it cannot be had.
std::optional<OpenGlPath> StartOpenGl(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
    return std::nullopt;
  }
  // A texture takes its filter when it is made.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
  OpenGlPath path;
  path.renderer.reset(
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!path.renderer) {
    return std::nullopt;
  }
  path.texture = MakePictureTexture(path.renderer.get());
  if (!path.texture ||
      SDL_RenderSetLogicalSize(path.renderer.get(), kPictureWidthPx, kPictureHeightPx) != 0 ||
      SDL_RenderSetIntegerScale(path.renderer.get(), SDL_TRUE) != 0) {
    return std::nullopt;
  }
  path.vsyncIsTheClock = VsyncHoldsFrameRate(path.renderer.get(), window);
  return path;
}

}  // namespace

DrawingPath StartDrawingPath(SDL_Window* window) {
  if (std::optional<OpenGlPath> openGl = StartOpenGl(window)) {
    return std::move(*openGl);
  }
  // The surface stays in plain memory unless told otherwise; an accelerated
  // texture behind it would bring OpenGL back in. A hint the user set stays.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (const std::optional<XTarget> target = XTargetOf(window)) {
    // A new connection's serials start again, and it may have the memory
    // of one closed.
    ForgetRefusals(target->display);
    if (std::unique_ptr<X11Image> image = X11Image::Of(*target)) {
      return LinkPath(std::move(image), X11Drawing::Of(*target));
    }
  }
  return SurfacePath{};
}

LinkPath::LinkPath(std::unique_ptr<X11Image> image, std::unique_ptr<X11Drawing> drawing)
    : image(std::move(image)), drawing(std::move(drawing)) {}
LinkPath::LinkPath(LinkPath&&) noexcept = default;
LinkPath& LinkPath::operator=(LinkPath&&) noexcept = default;
LinkPath::~LinkPath() = default;

bool RestartAfterDeviceReset(DrawingPath& path) {
  auto* openGl = std::get_if<OpenGlPath>(&path);
  if (openGl == nullptr) {
    return true;  // only a renderer's device is reset
  }
  // Made before the old one goes, so that the two are never the same.
  TextureHandle texture = MakePictureTexture(openGl->renderer.get());
  if (!texture) {
    return false;
  }
  openGl->texture = std::move(texture);
  return true;
}

bool DisplayIsAcrossTheNetwork(const char* display) {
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
  return HasUsableRenderNode() && !DisplayIsAcrossTheNetwork(SDL_getenv("DISPLAY"));
}

}  // namespace kit::sdl
