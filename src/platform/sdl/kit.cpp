// The kit's operations on SDL2, SDL2_ttf and fontconfig.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/common/frame_pacer.h"
#include "platform/common/game_characters.h"
#include "platform/common/keyboard.h"
#include "platform/kit.h"
#include "platform/sdl/font_lookup.h"
#include "platform/sdl/glyph_cache.h"
#include "platform/sdl/instance_lock.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/kit_internal.h"

namespace kit {
namespace {

// Runs the game's DxLib-style calls on one process-wide Kit that holds the window, renderer,
// fonts, keyboard and frame clock. DxLib_Init fills it through Start, and DxLib_End, or a failed
// start, empties it through Shutdown. In a frame, ProcessMessage turns queued SDL events into key
// and window state, the drawing calls collect text in one batch, and ScreenFlip flushes that
// batch, presents it and waits for the deadline. The batch must be flushed before anything that
// clears, reads or presents the picture, or text lands out of order. Hooks, pushed keys, a fixed
// seed and unpaced frames let a caller drive a run.
constexpr const char* kWindowTitle = "DxLib";
constexpr std::uint32_t kFramesPerSecond = 60;
constexpr int kDefaultFontSizePx = 16;
constexpr int kLargestFontSizePx = 512;
// DrawFormatString's bound; a longer result is cut off.
constexpr std::size_t kFormatBufferBytes = 1024;
// A display this close to 60 Hz with vsync gives one frame per refresh.
constexpr int kLowestVsyncHz = 59;
constexpr int kHighestVsyncHz = 61;
// Glyphs are prepared ahead of need while a frame waits for its deadline,
// stopping this long before it, and at least this many in every frame, so
// that all are ready within the first second even when frames never wait.
constexpr Uint64 kPrepareMarginDivisor = 500;  // 2 ms
constexpr int kLeastGlyphsPreparedPerFrame = 16;

// Settings such as windowed, fontSizePx, hooks, pacing and fixedSeed outlive Shutdown and apply to
// the next start. The pointers from window to text are set only between Start and Shutdown, so
// callers test started before following them.
struct Kit {
  bool windowed = true;
  bool started = false;
  bool closed = false;
  bool focused = true;  // until the window manager says otherwise
  bool minimised = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  FontFace face;
  int fontSizePx = kDefaultFontSizePx;
  SharedFont font;
  std::unique_ptr<GlyphAtlas> atlas;
  std::map<int, std::unique_ptr<GlyphCache>> caches;
  // Not owned: each points into caches, so this list has to be emptied before caches is.
  std::vector<GlyphCache*> preparing;  // caches with glyphs still to rasterise ahead of need
  std::unique_ptr<TextBatch> text;
  Keyboard keyboard;
  // Empty until Start, because the pacer needs the counter's frequency and the renderer's vsync,
  // which are known only then.
  std::optional<FramePacer> pacer;
  std::mt19937 random;
  InstanceLock lock;
  bool failed = false;
  FrameHooks hooks;
  bool pacing = true;
  std::optional<unsigned> fixedSeed;
  // Counts ProcessMessage calls since Start. The frame being drawn is therefore this minus one.
  int framesBegun = 0;
  std::set<int> heldByHoldKeys;
};

Kit& TheKit() {
  static Kit kit;
  return kit;
}

std::string SdlError() {
  return SDL_GetError();
}

void HandleWindowEvent(Kit& kit, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      kit.closed = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      kit.focused = false;
      // Keys released while another window has the keyboard are never seen.
      kit.keyboard.ReleaseAll();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      kit.focused = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      kit.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      kit.minimised = false;
      break;
    default:
      break;
  }
}

void HandleEvent(Kit& kit, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // also SDL's answer to SIGINT and SIGTERM
      kit.closed = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(kit, event.window);
      break;
    case SDL_KEYDOWN:
      // Auto-repeat sends further key-downs for a held key; only the first is a press.
      // DirectInputCode gives 0 for a key without a code, and that 0 is passed on to the keyboard.
      if (event.key.repeat == 0) {
        kit.keyboard.Press(DirectInputCode(event.key.keysym.scancode));
      }
      break;
    case SDL_KEYUP:
      kit.keyboard.Release(DirectInputCode(event.key.keysym.scancode));
      break;
    default:
      break;
  }
}

bool Active(const Kit& kit) {
  return kit.focused && !kit.minimised;
}

// Also cleans up after a Start that stopped halfway, so each step copes with something never made.
// Users go before what they use: the list before the caches, the caches before the atlas and the
// font, everything drawn with the renderer before the renderer, and that before its window. The
// lock goes last, so a new launch cannot acquire it while this window is still up.
void Shutdown(Kit& kit) {
  kit.preparing.clear();
  kit.caches.clear();
  kit.text.reset();
  kit.atlas.reset();
  if (kit.font.font != nullptr) {
    TTF_CloseFont(kit.font.font);
    kit.font = SharedFont{};
  }
  if (kit.renderer != nullptr) {
    SDL_DestroyRenderer(kit.renderer);
    kit.renderer = nullptr;
  }
  if (kit.window != nullptr) {
    SDL_DestroyWindow(kit.window);
    kit.window = nullptr;
  }
  if (TTF_WasInit() != 0) {
    TTF_Quit();
  }
  SDL_Quit();
  kit.lock.Release();
  kit.started = false;
}

// Vsync is the clock only where it truly waits for a refresh of about 60 Hz;
// SDL's software renderer merely imitates it with a coarse timer.
bool VsyncHoldsFrameRate(const Kit& kit) {
  SDL_RendererInfo info{};
  SDL_DisplayMode mode{};
  if (SDL_GetRendererInfo(kit.renderer, &info) != 0 ||
      SDL_GetWindowDisplayMode(kit.window, &mode) != 0) {
    return false;
  }
  const bool vsync =
      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
  // The rate is a whole number, so a 59.94 Hz display may be reported as 59 or 60. A 144 Hz
  // display fails the test, as does an unknown rate, which SDL gives as 0; the pacer is then told
  // that vsync does not hold the rate.
  return vsync && mode.refresh_rate >= kLowestVsyncHz && mode.refresh_rate <= kHighestVsyncHz;
}

// Without a display SDL falls back to drivers that show nothing; a game
// nobody can see has not started. They serve only when asked for by name.
bool OnAskedForDisplay() {
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") {
    return true;
  }
  // The hint may list several drivers, so the name is searched for within it: "x11,dummy" counts
  // as asking for dummy. SDL also reads this hint from the environment.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked != nullptr && std::string(asked).find(driver) != std::string::npos) {
    return true;
  }
  // Stored as SDL's own error so that Start's message, built from SdlError, names this cause as it
  // would a failed SDL_Init.
  SDL_SetError("no display found, only SDL's %s driver", driver.c_str());
  return false;
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // The fallback draws without a graphics driver and asks for no vsync. If it fails as well, the
  // null result is left for Start to report.
  if (renderer == nullptr) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  return renderer;
}

// Makes the cache for a size on first use and keeps it until Shutdown. The prepared characters
// count only at that first use; a later call for the same size gets the existing cache and ignores
// them.
GlyphCache* CacheFor(Kit& kit, int sizePx, std::string_view prepared) {
  std::unique_ptr<GlyphCache>& cache = kit.caches[sizePx];
  if (!cache) {
    cache = std::make_unique<GlyphCache>(kit.font, sizePx, *kit.atlas, prepared);
  }
  return cache.get();
}

void PrepareGlyphs(Kit& kit, Uint64 deadline) {
  const Uint64 margin = SDL_GetPerformanceFrequency() / kPrepareMarginDivisor;
  // The first 16 rounds run whatever the time, and later ones only while more than the margin is
  // left. With pacing off the deadline is already now, so a call stops after 16 rounds. A cache
  // with nothing left to prepare is dropped from the list, and once the list is empty this costs
  // almost nothing.
  for (int prepared = 0; !kit.preparing.empty(); ++prepared) {
    if (prepared >= kLeastGlyphsPreparedPerFrame &&
        SDL_GetPerformanceCounter() + margin >= deadline) {
      break;
    }
    if (!kit.preparing.back()->PrepareNext()) {
      kit.preparing.pop_back();
    }
  }
}

// Acquires things in order and returns false at the first failure without undoing anything;
// DxLib_Init then calls Shutdown. The lock comes first, so a second launch ends before it looks up
// a font or opens a window.
bool Start(Kit& kit) {
  const std::optional<std::string> lockDirectory = InstanceLockDirectory();
  if (!lockDirectory) {
    ReportFailure("no private directory for the instance lock; set XDG_RUNTIME_DIR or HOME");
    return false;
  }
  switch (kit.lock.Acquire(*lockDirectory + "/minigame.lock")) {
    case InstanceLock::Result::Acquired:
      break;
    case InstanceLock::Result::HeldElsewhere:
      // Nothing is reported here, so DxLib_Init returns -1 while ExitStatus stays 0.
      return false;  // another instance runs: not a failure of this one
    case InstanceLock::Result::Failed:
      ReportFailure("cannot create the instance lock in " + *lockDirectory);
      return false;
  }

  const std::optional<FontFace> face = FindFontFace(kGameCharacters);
  if (!face) {
    ReportFailure(
        "no installed font has all the game's Japanese glyphs; install fonts-ipafont-gothic");
    return false;
  }
  kit.face = *face;

  SDL_SetMainReady();
  // The desktop matches the window to the game's desktop entry and icon by
  // its class. SDL reads these from the environment; one set by the user
  // stays.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", MINIGAME_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", MINIGAME_APP_ID, 0);
  // The order matters: the driver's name is null until the video system has started, and
  // OnAskedForDisplay builds a string from it.
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !OnAskedForDisplay()) {
    ReportFailure("cannot open the display (" + SdlError() +
                  "); run it in a desktop session, or under Xvfb (package xvfb)");
    return false;
  }
  if (TTF_Init() != 0) {
    ReportFailure("cannot start the font renderer (" + SdlError() + "); install libsdl2-ttf-2.0-0");
    return false;
  }
  // Full screen keeps the desktop's resolution. The logical size set below scales the game's fixed
  // coordinates to it, so drawing code need not know the mode.
  const Uint32 mode = kit.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  kit.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidthPx, kScreenHeightPx, mode);
  if (kit.window == nullptr) {
    ReportFailure("cannot open a window (" + SdlError() +
                  "); run it in a desktop session, or under Xvfb (package xvfb)");
    return false;
  }
  kit.renderer = CreateRenderer(kit.window);
  if (kit.renderer == nullptr ||
      SDL_RenderSetLogicalSize(kit.renderer, kScreenWidthPx, kScreenHeightPx) != 0) {
    ReportFailure("cannot draw in the window (" + SdlError() +
                  "); install the Mesa drivers (package libgl1-mesa-dri)");
    return false;
  }
  // The keys are the game's: no input method stands between them and it.
  SDL_StopTextInput();

  kit.font.font = TTF_OpenFontIndex(kit.face.file.c_str(), kDefaultFontSizePx, kit.face.index);
  if (kit.font.font == nullptr) {
    ReportFailure("cannot read the font " + kit.face.file + " (" + SdlError() +
                  "); reinstall fonts-ipafont-gothic");
    return false;
  }
  kit.font.sizePx = kDefaultFontSizePx;
  // Glyphs are cached one by one, while kerning would make a glyph's place depend on its
  // neighbour.
  TTF_SetFontKerning(kit.font.font, 0);
  kit.atlas = std::make_unique<GlyphAtlas>(kit.renderer);
  kit.text = std::make_unique<TextBatch>(kit.renderer);
  // Every glyph the game draws, at every size it draws, is rasterised while
  // the first frames wait for their deadline, so that no later frame has to.
  for (int sizePx : kGameFontSizesPx) {
    kit.preparing.push_back(CacheFor(kit, sizePx, kGameCharacters));
  }

  kit.pacer.emplace(SDL_GetPerformanceFrequency(), kFramesPerSecond, VsyncHoldsFrameRate(kit));
  const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  kit.random.seed(kit.fixedSeed ? *kit.fixedSeed
                                : static_cast<std::mt19937::result_type>(epochMs.count()));
  // A close requested before this point is forgotten, so a game that ended can start again.
  // started is set last, once everything the other calls rely on exists.
  kit.closed = false;
  kit.focused = true;
  kit.minimised = false;
  kit.framesBegun = 0;
  kit.started = true;
  return true;
}

}  // namespace

void ReportFailure(const std::string& cause) {
  std::fprintf(stderr, "minigame: %s\n", cause.c_str());
  // Nothing clears this, not even a later successful start: one failure decides the exit status of
  // the whole run.
  TheKit().failed = true;
}

int ExitStatus() {
  return TheKit().failed ? 1 : 0;
}

SDL_Window* Window() {
  return TheKit().window;
}

SDL_Renderer* Renderer() {
  return TheKit().renderer;
}

FontFace Font() {
  // The face stays in the kit after Shutdown, so started decides whether it is in use.
  return TheKit().started ? TheKit().face : FontFace{};
}

void SetFrameHooks(FrameHooks hooks) {
  TheKit().hooks = std::move(hooks);
}

// When off, ScreenFlip does not sleep, though a renderer with vsync may still hold up the present
// itself.
void SetPacing(bool on) {
  TheKit().pacing = on;
}

// Read only in Start, so it must be set before DxLib_Init to affect that run. An empty value goes
// back to seeding from the clock.
void FixRandomSeed(std::optional<unsigned> seed) {
  TheKit().fixedSeed = seed;
}

// Queues the event instead of touching the keyboard, so the key changes when ProcessMessage next
// drains the queue, by the same route as a real key. The event is zeroed first, so its repeat
// count is 0 and HandleEvent accepts it as a press.
bool PushKeyEvent(int scanCode, bool down) {
  const SDL_Scancode key = ScancodeOf(scanCode);
  if (key == SDL_SCANCODE_UNKNOWN || !TheKit().started) {
    return false;
  }
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(TheKit().window);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = key;
  event.key.keysym.sym = SDL_GetKeyFromScancode(key);
  return SDL_PushEvent(&event) == 1;
}

bool FlushText() {
  return TheKit().started && TheKit().text->Flush();
}

// Takes the full set of keys to be down and sends only the differences. With 30 and 31 held and 31
// and 32 wanted, it releases 30, presses 32 and sends nothing for 31. Duplicates in the list
// collapse in the set.
void HoldKeys(const std::vector<int>& scanCodes) {
  std::set<int>& held = TheKit().heldByHoldKeys;
  const std::set<int> wanted(scanCodes.begin(), scanCodes.end());
  for (int key : held) {
    if (wanted.count(key) == 0) {
      PushKeyEvent(key, false);
    }
  }
  for (int key : wanted) {
    if (held.count(key) == 0) {
      PushKeyEvent(key, true);
    }
  }
  held = wanted;
}

void RequestClose() {
  TheKit().closed = true;
}

bool SaveBackBuffer(const std::string& path) {
  Kit& kit = TheKit();
  // Puts the pending text into the picture first, and also turns away a kit that is not started.
  // Call this before the present, as SDL does not keep the back buffer's contents after it.
  if (!FlushText()) {
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidthPx, kScreenHeightPx, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) {
    return false;
  }
  const bool saved = SDL_RenderReadPixels(kit.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                          surface->pixels, surface->pitch) == 0 &&
                     SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

}  // namespace kit

using kit::TheKit;

int ChangeWindowMode(int windowed) {
  // Only Start reads this, so a change while the window is open waits for the next DxLib_Init.
  TheKit().windowed = windowed != FALSE;
  return 0;
}

int DxLib_Init() {
  kit::Kit& kit = TheKit();
  if (kit.started) {
    return 0;
  }
  if (!kit::Start(kit)) {
    kit::Shutdown(kit);
    return -1;
  }
  return ClearDrawScreen();
}

int SetDrawScreen(int target) {
  return TheKit().started && target == DX_SCREEN_BACK ? 0 : -1;
}

int ScreenFlip() {
  kit::Kit& kit = TheKit();
  if (!kit.started) {
    return -1;
  }
  if (!kit.text->Flush()) {
    kit::ReportFailure("cannot draw in the window (" + kit::SdlError() + ")");
    return -1;
  }
  // ProcessMessage has already counted this frame, so the number matches the one its beforeEvents
  // hook received: 0 for the first. A flip before any ProcessMessage gives -1.
  const int frame = kit.framesBegun - 1;
  if (kit.hooks.beforePresent) {
    kit.hooks.beforePresent(frame);
  }
  SDL_RenderPresent(kit.renderer);
  if (kit.hooks.afterPresent) {
    kit.hooks.afterPresent(frame);
  }
  Uint64 now = SDL_GetPerformanceCounter();
  const Uint64 until = kit.pacing ? kit.pacer->WaitUntil(now) : now;
  // Uses up the spare time before the deadline, so the clock is read again afterwards and only the
  // remainder is slept.
  kit::PrepareGlyphs(kit, until);
  now = SDL_GetPerformanceCounter();
  // The counters are unsigned: without this test a passed deadline would wrap round to an enormous
  // wait.
  if (until > now) {
    const auto wait =
        std::chrono::nanoseconds((until - now) * 1'000'000'000 / SDL_GetPerformanceFrequency());
    std::this_thread::sleep_for(wait);
  }
  return 0;
}

int ProcessMessage() {
  kit::Kit& kit = TheKit();
  if (!kit.started || kit.closed) {
    return -1;
  }
  // Runs before the queue is drained, so keys the hook pushes already count in this frame.
  if (kit.hooks.beforeEvents) {
    kit.hooks.beforeEvents(kit.framesBegun);
  }
  ++kit.framesBegun;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    kit::HandleEvent(kit, event);
  }
  // Standing still while inactive: each wait returns only with an event.
  while (!kit.closed && !kit::Active(kit)) {
    if (SDL_WaitEvent(&event) == 0) {
      kit::ReportFailure("lost the window's events (" + kit::SdlError() + ")");
      kit.closed = true;
      break;
    }
    kit::HandleEvent(kit, event);
  }
  return kit.closed ? -1 : 0;
}

int ClearDrawScreen(const KitRect* rect) {
  kit::Kit& kit = TheKit();
  if (!kit.started) {
    return -1;
  }
  // Text drawn before the clear has to reach the renderer first; left in the batch, it would
  // appear on top of the cleared area.
  int result = kit.text->Flush() ? 0 : -1;
  if (result == 0) {
    result = SDL_SetRenderDrawColor(kit.renderer, 0, 0, 0, 255);
  }
  if (result == 0) {
    if (rect == nullptr) {
      result = SDL_RenderClear(kit.renderer);
    } else {
      // right and bottom lie just outside the area: left 10 and right 110 clear 100 columns, 10 to
      // 109.
      const SDL_Rect area{rect->left, rect->top, rect->right - rect->left,
                          rect->bottom - rect->top};
      result = SDL_RenderFillRect(kit.renderer, &area);
    }
  }
  if (result != 0) {
    kit::ReportFailure("cannot clear the window (" + kit::SdlError() + ")");
    return -1;
  }
  return 0;
}

int DxLib_End() {
  kit::Shutdown(TheKit());
  return 0;
}

int GetHitKeyStateAll(char* keys) {
  if (!TheKit().started || keys == nullptr) {
    return -1;
  }
  // Keys change only while ProcessMessage handles events, so repeated calls within a frame see the
  // same state.
  TheKit().keyboard.TakeSnapshot(keys);
  return 0;
}

int CheckHitKey(int scanCode) {
  return TheKit().keyboard.IsDown(scanCode) ? 1 : 0;
}

int SetFontSize(int pixelSize) {
  // Sizes outside 1 to 512 are refused and the previous size stays. No cache is made here; the
  // first DrawString at the new size does that.
  if (pixelSize < 1 || pixelSize > kit::kLargestFontSizePx) {
    return -1;
  }
  TheKit().fontSizePx = pixelSize;
  return 0;
}

unsigned int GetColor(int red, int green, int blue) {
  const auto channel = [](int value) {
    return static_cast<unsigned int>(std::clamp(value, 0, 255));
  };
  // Packs red, green and blue from the high byte down, each clamped first so that it cannot spill
  // into its neighbour: 300, 128, -5 becomes 0xFF8000. DrawString unpacks it by keeping the low 8
  // bits of each shift.
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

int DrawString(int x, int y, const char* text, unsigned int color, unsigned int) {
  kit::Kit& kit = TheKit();
  if (!kit.started || text == nullptr) {
    return -1;
  }
  const SDL_Color colour{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                         static_cast<Uint8>(color), 255};
  // Drawn with the frame's other text when it is shown or cleared.
  kit::CacheFor(kit, kit.fontSizePx, {})->Draw(x, y, text, colour, *kit.text);
  return 0;
}

int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
  if (format == nullptr) {
    return -1;
  }
  char text[kit::kFormatBufferBytes];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // Negative means the text could not be formatted. A length of 1024 or more only means it was
  // cut: the first 1023 bytes are drawn.
  if (length < 0) {
    return -1;
  }
  return DrawString(x, y, text, color, 0);
}

int GetRand(int max) {
  if (max <= 0) {
    return 0;
  }
  // Both ends are included, so a max of 2 gives 0, 1 or 2. The early return above keeps the range
  // valid and draws no number from the generator. With a fixed seed, the same calls in the same
  // order repeat their results under the same standard library.
  return std::uniform_int_distribution<int>(0, max)(TheKit().random);
}
