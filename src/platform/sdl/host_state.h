// The SDL host's state: the window that Open opens and Close closes, and
// where the picture is drawn and how it is shown.
//
// The ways to show the picture, chosen when the window opens (see
// drawing_path.h). Without a GPU, in the window's own pixels: on X11 the
// link's image (see x11_link.h), elsewhere the window surface SDL keeps in
// plain memory. Where the window is exactly the picture's size the picture
// is drawn right into them and nothing is copied; in a larger window it is
// drawn into a buffer of its own and scaled into them. With OpenGL, the
// picture's buffer goes into one streaming texture that the renderer scales
// and shows at the display's refresh.
//
// Members are declared in the order they are acquired, so destroying the
// session releases them in the reverse order: the texture before the
// renderer, the renderer before the window, the pads and the window before
// SDL itself, the instance lock last.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/draw/picture.h"
#include "platform/sdl/full_screen.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/instance_lock.h"
#include "platform/sdl/pump_schedule.h"
#include "platform/sdl/x11_link.h"

namespace kit::sdl {

inline constexpr const char* kWindowTitle = "DxLib";

// SDL's library, started by the owner and stopped by the destructor.
struct SdlLibrary {
  bool started = false;
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  ~SdlLibrary() {
    if (started) {
      SDL_Quit();
    }
  }
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, TextureDeleter>;

struct HostSession {
  InstanceLock lock;
  SdlLibrary sdl;
  Gamepads pads;  // every pad plugged in
  WindowHandle window;
  std::unique_ptr<X11Link> x11;  // the surface path's, on X11: the window's pixels
  RendererHandle renderer;       // the OpenGL path's; none on the surface path
  TextureHandle texture;         // the picture on the GPU, for the OpenGL path

  // Where the picture is drawn: the window's pixels, or pictureBuffer.
  Picture canvas;
  bool canvasIsWindow = false;
  // The window's surface when it was last looked up, on the surface path
  // off X11.
  const SDL_Surface* surface = nullptr;
  const void* surfacePixels = nullptr;
  std::vector<std::uint32_t> pictureBuffer;
  // The surface path's picture scaled, where the surface's pixels are not
  // four bytes each and SDL converts them (off X11).
  std::vector<std::uint32_t> scaledBuffer;
  bool vsyncIsTheClock = false;

  bool closed = false;
  bool focused = true;  // until the window manager says otherwise
  bool minimised = false;
  bool sizeChanged = false;  // the window's pixels must be found again
  bool showWhole = true;     // see host.h's MustShowWhole
  FullScreen fullScreen;     // how the window went full screen, and what it was

  PumpSchedule pump{false};  // watching the X connection once the link is there
};

// The open session; empty before Open and after Close. Never destroyed at
// exit (a display that is gone must not be torn down through).
std::optional<HostSession>& TheHost();

// Looks up where the picture is drawn, after the window opened or changed
// its size. False when the window has no surface to draw in.
bool FindCanvas(HostSession& host);

// The kit's view of SDL's last failure.
std::string SdlError();

}  // namespace kit::sdl
