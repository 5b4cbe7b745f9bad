// Start-up and shut-down: ChangeWindowMode, DxLib_Init and DxLib_End.
//
// DxLib_Init builds a whole session (see state.h): the instance lock (a
// second game opens nothing), then the display and the window with its
// renderer while fontconfig looks for the font, then the font and its
// glyphs. The window is created hidden, ready for the renderer it gets, and
// shown once everything can draw, so it appears once and keeps its id from
// its first map on; a start that fails shows nothing. Every failure is one
// line on stderr that names the cause and what to install or do.
#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>

#include "platform/common/game_characters.h"
#include "platform/kit.h"
#include "platform/sdl/drawing_path.h"
#include "platform/sdl/state.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace kit {
namespace {

// A display this close to 60 Hz with vsync gives one frame per refresh.
constexpr int kLowestVsyncHz = 59;
constexpr int kHighestVsyncHz = 61;

#if !defined(_WIN32)
// Xlib calls this when the connection to the X server is lost, and ends the
// process if it returns. Nothing may go through the dead connection any
// more, so the process ends here and now, without exit handlers.
int OnDisplayLost(void*) {
  constexpr const char kLine[] = "minigame: lost the connection to the display\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

// Xlib's own handler of a failed request ends the process. The game makes
// no request whose failure matters to it; SDL does some that may fail
// harmlessly, such as a wake-up sent to its window while that window is
// being closed. Those are let go; SDL catches the ones it cares about with
// handlers of its own, set around the requests.
int OnFailedRequest(void*, void*) {
  return 0;
}

// Set before SDL starts, in the Xlib that SDL then loads as well: SDL keeps
// the handler it finds and puts it back when it stops, which is when a
// failed request still on its way (the wake-up above) may arrive.
void HandleXlibFailures() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return;
  }
  // Kept open for the process's life: the handlers live in this copy.
  static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (xlib == nullptr) {
    return;
  }
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"))) {
    set(OnDisplayLost);
  }
  using ErrorHandler = int (*)(void*, void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"))) {
    set(OnFailedRequest);
  }
}
#else
void HandleXlibFailures() {}
#endif

// Without a display SDL falls back to drivers that show nothing; a game
// nobody can see has not started. They serve only when asked for by name.
bool OnAskedForDisplay() {
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") {
    return true;
  }
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked != nullptr && std::string(asked).find(driver) != std::string::npos) {
    return true;
  }
  SDL_SetError("no display found, only SDL's %s driver", driver.c_str());
  return false;
}

// An OpenGL renderer needs an OpenGL window; made so from the start, SDL
// need not replace the window when the renderer comes. Where OpenGL cannot
// be had, or is not worth having (see drawing_path.h), the window is made
// without it for SDL's software renderer.
WindowHandle CreateWindow() {
  // Resizable, the picture scaled to it (see Start); on a scaled desktop in
  // the screen's own pixels, not ones the compositor blurs.
  const Uint32 mode = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (UseAcceleratedRenderer()) {
    if (SDL_Window* window =
            SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidthPx, kScreenHeightPx, mode | SDL_WINDOW_OPENGL)) {
      return WindowHandle(window);
    }
  }
  return WindowHandle(SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       kScreenWidthPx, kScreenHeightPx, mode));
}

// The software renderer draws into the window's surface, which SDL keeps in
// plain memory unless told otherwise; an accelerated texture behind it
// would bring OpenGL back in. A hint the user set stays.
RendererHandle CreateRenderer(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
    if (SDL_Renderer* renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
      return RendererHandle(renderer);
    }
  }
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  return RendererHandle(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
}

// Vsync is the clock only where it truly waits for a refresh of about 60 Hz;
// SDL's software renderer merely imitates it with a coarse timer.
bool VsyncHoldsFrameRate(const Session& session) {
  SDL_RendererInfo info{};
  SDL_DisplayMode mode{};
  if (SDL_GetRendererInfo(session.renderer.get(), &info) != 0 ||
      SDL_GetWindowDisplayMode(session.window.get(), &mode) != 0) {
    return false;
  }
  const bool vsync =
      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
  return vsync && mode.refresh_rate >= kLowestVsyncHz && mode.refresh_rate <= kHighestVsyncHz;
}

bool Start(const Config& config, Session& session) {
  const std::string lockName =
      config.instanceLockName.empty() ? UserInstanceLockName() : config.instanceLockName;
  switch (session.lock.Acquire(lockName)) {
    case InstanceLock::Result::Acquired:
      break;
    case InstanceLock::Result::HeldElsewhere:
      return false;  // another instance runs: not a failure of this one
    case InstanceLock::Result::Failed:
      ReportFailure("cannot take the one-instance lock (" + session.lock.failure() + ")");
      return false;
  }

  // Asking fontconfig takes some milliseconds: it runs while the display and
  // the window are opened, and is waited for before anything is shown (in
  // this thread after all if no other can be had).
  std::future<std::optional<FontFace>> face =
      std::async(std::launch::async | std::launch::deferred, FindFontFace, kGameCharacters);

  SDL_SetMainReady();
  // The desktop matches the window to the game's desktop entry and icon by
  // its class. SDL reads these from the environment; one set by the user
  // stays.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", MINIGAME_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", MINIGAME_APP_ID, 0);
  HandleXlibFailures();
  session.sdl.started = true;  // SDL_Quit also undoes a start that failed half-way
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !OnAskedForDisplay()) {
    ReportFailure("cannot open the display (" + SdlError() +
                  "); run it in a desktop session, or under Xvfb (package xvfb)");
    return false;
  }
  // Game pads are welcome, not needed: without them the keys still play.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  session.ttf.started = TTF_Init() == 0;
  if (!session.ttf.started) {
    ReportFailure("cannot start the font renderer (" + SdlError() + "); install libsdl2-ttf-2.0-0");
    return false;
  }
  // The picture is scaled by the largest whole factor that fits the window,
  // centred between black bars, each of its pixels a square block of the
  // window's: crisp, never blurred or out of its aspect. A texture takes its
  // filter when it is made, so the filter is chosen before the first.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
  session.window = CreateWindow();
  if (!session.window) {
    ReportFailure("cannot open a window (" + SdlError() +
                  "); run it in a desktop session, or under Xvfb (package xvfb)");
    return false;
  }
  // Hidden still, the window shows in full screen from its first frame.
  if (!config.windowed || config.startInFullScreen) {
    EnterFullScreen(session.window.get(), session.fullScreen);
  }
  session.renderer = CreateRenderer(session.window.get());
  if (!session.renderer ||
      SDL_RenderSetLogicalSize(session.renderer.get(), kScreenWidthPx, kScreenHeightPx) != 0 ||
      SDL_RenderSetIntegerScale(session.renderer.get(), SDL_TRUE) != 0) {
    ReportFailure("cannot draw in the window (" + SdlError() +
                  "); install the Mesa drivers (package libgl1-mesa-dri)");
    return false;
  }
  // Smaller, the window would cut the picture off.
  SDL_SetWindowMinimumSize(session.window.get(), kScreenWidthPx, kScreenHeightPx);
  // The keys are the game's: no input method stands between them and it.
  SDL_StopTextInput();

  if (const std::optional<FontFace> found = face.get()) {
    session.face = *found;
  } else {
    ReportFailure(
        "no installed font has all the game's Japanese glyphs; install fonts-ipafont-gothic");
    return false;
  }
  session.fontFile.reset(
      TTF_OpenFontIndex(session.face.file.c_str(), kDefaultFontSizePx, session.face.index));
  if (!session.fontFile) {
    ReportFailure("cannot read the font " + session.face.file + " (" + SdlError() +
                  "); reinstall fonts-ipafont-gothic");
    return false;
  }
  session.font = SharedFont{session.fontFile.get(), kDefaultFontSizePx};
  TTF_SetFontKerning(session.font.font, 0);
  // SDL's software renderer fills the glyphs' ink instead (see glyph_cache.h).
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(session.renderer.get(), &info) != 0 ||
      (info.flags & SDL_RENDERER_SOFTWARE) == 0) {
    session.atlas = std::make_unique<GlyphAtlas>(session.renderer.get());
  }
  session.text = std::make_unique<TextBatch>(session.renderer.get());
  // Every glyph the game draws, at every size it draws, is rasterised while
  // the first frames wait for their deadline, so that no later frame has to.
  for (int sizePx : kGameFontSizesPx) {
    session.preparing.push_back(CacheFor(session, sizePx, kGameCharacters));
  }

  const bool vsyncIsTheClock = VsyncHoldsFrameRate(session);
  session.pacer.emplace(SDL_GetPerformanceFrequency(), kFramesPerSecond, vsyncIsTheClock);
  if (vsyncIsTheClock) {
    session.wakeup.emplace(SDL_GetPerformanceFrequency(), kFramesPerSecond);
  }
  const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  session.random.seed(config.fixedSeed ? *config.fixedSeed
                                       : static_cast<std::mt19937::result_type>(epochMs.count()));
  SDL_ShowWindow(session.window.get());
  return true;
}

}  // namespace

State& TheState() {
  static State* const state = new State;  // never destroyed: see state.h
  return *state;
}

std::string SdlError() {
  return SDL_GetError();
}

void ReportFailure(const std::string& cause) {
  std::fprintf(stderr, "minigame: %s\n", cause.c_str());
  TheState().failed = true;
}

int ExitStatus() {
  return TheState().failed ? 1 : 0;
}

}  // namespace kit

int ChangeWindowMode(int windowed) {
  kit::TheState().config.windowed = windowed != FALSE;
  return 0;
}

int DxLib_Init() {
  kit::State& state = kit::TheState();
  if (state.session) {
    return 0;
  }
  state.session.emplace();
  if (!kit::Start(state.config, *state.session)) {
    state.session.reset();
    return -1;
  }
  return ClearDrawScreen();
}

int DxLib_End() {
  kit::TheState().session.reset();
  return 0;
}
