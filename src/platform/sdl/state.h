// The SDL kit's state: what is chosen before DxLib_Init, and the session
// that DxLib_Init opens and DxLib_End closes.
//
// A session is one value, built whole by DxLib_Init and dropped whole by
// DxLib_End, so a second DxLib_Init starts from the same values as the first
// and no field can be forgotten. Its members are declared in the order they
// are acquired, so destroying it releases them in the reverse order: the
// glyph pages before the renderer, the renderer before the window, the
// window before SDL itself, the instance lock last.
//
// The kit's state is never destroyed: at exit the process ends without
// tearing anything down through a display that may be gone. DxLib_End
// releases everything on a normal stop.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/common/frame_pacer.h"
#include "platform/common/keyboard.h"
#include "platform/common/vsync_wakeup.h"
#include "platform/sdl/font_lookup.h"
#include "platform/sdl/full_screen.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/glyph_cache.h"
#include "platform/sdl/instance_lock.h"
#include "platform/sdl/kit_internal.h"

namespace kit {

inline constexpr const char* kWindowTitle = "DxLib";
inline constexpr std::uint32_t kFramesPerSecond = 60;
inline constexpr int kDefaultFontSizePx = 16;

// SDL's and SDL_ttf's libraries, started by the constructor's caller and
// stopped by the destructor.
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

struct TtfLibrary {
  bool started = false;
  TtfLibrary() = default;
  TtfLibrary(const TtfLibrary&) = delete;
  TtfLibrary& operator=(const TtfLibrary&) = delete;
  ~TtfLibrary() {
    if (started) {
      TTF_Quit();
    }
  }
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct FontDeleter {
  void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using FontHandle = std::unique_ptr<TTF_Font, FontDeleter>;

// Chosen before DxLib_Init and kept across sessions.
struct Config {
  bool windowed = true;               // ChangeWindowMode
  bool startInFullScreen = false;     // SetStartInFullScreen, whatever ChangeWindowMode says
  bool pacing = true;                 // off: ScreenFlip returns as soon as the frame is shown
  std::optional<unsigned> fixedSeed;  // GetRand's seed instead of the clock
  std::string instanceLockName;       // empty: the user's own lock
  FrameHooks hooks;
};

// One started kit, from DxLib_Init to DxLib_End.
struct Session {
  InstanceLock lock;
  SdlLibrary sdl;
  TtfLibrary ttf;
  WindowHandle window;
  RendererHandle renderer;
  FontFace face;
  FontHandle fontFile;
  SharedFont font;                    // fontFile, and the size it is set to
  std::unique_ptr<GlyphAtlas> atlas;  // none for the software renderer
  std::unique_ptr<TextBatch> text;
  std::map<int, std::unique_ptr<GlyphCache>> caches;  // by pixel size
  std::vector<GlyphCache*> preparing;  // caches with glyphs still to rasterise ahead of need
  std::optional<FramePacer> pacer;
  std::optional<VsyncWakeup> wakeup;  // only where vsync is the clock
  Uint64 askedWake = 0;               // the end of the last frame's sleep, as asked
  Uint64 woke = 0;                    // and as it came
  std::mt19937 random;

  int fontSizePx = kDefaultFontSizePx;
  Keyboard keyboard;  // the keys, and the pads' buttons standing for keys
  Gamepads pads;      // every pad plugged in
  bool closed = false;
  bool focused = true;  // until the window manager says otherwise
  bool minimised = false;
  FullScreen fullScreen;  // how the window went full screen, and what it was

  int framesBegun = 0;           // ProcessMessage calls, for the frame hooks
  std::set<int> heldByHoldKeys;  // what HoldKeys last asked for
};

struct State {
  Config config;
  std::optional<Session> session;
  bool failed = false;  // a failure was reported: the exit status is 1
};

// The one state of the process, never destroyed.
State& TheState();

// The running session; null before DxLib_Init and after DxLib_End.
inline Session* Current() {
  std::optional<Session>& session = TheState().session;
  return session ? &*session : nullptr;
}

// The glyphs of one size, made on first use.
GlyphCache* CacheFor(Session& session, int sizePx, std::string_view toPrepare);

// The text queued since the last flush is drawn; on a renderer failure the
// failure is reported and false returned.
bool FlushTextOrReport(Session& session);

std::string SdlError();

}  // namespace kit
