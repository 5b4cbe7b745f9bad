// The back buffer and the frame clock: SetDrawScreen, ClearDrawScreen and
// ScreenFlip.
//
// Text is queued as it is drawn and goes out in one call when the frame is
// cleared or shown (see glyph_cache.h). ScreenFlip shows the frame and then
// holds the loop to 60 frames per second: vsync is the clock where it holds
// that rate, the frame pacer's deadline elsewhere. Where vsync is the clock
// the next frame still begins late, just in time for the next refresh, so
// that the input it reads shows as soon as it can. The time a frame waits
// for its deadline is used first to rasterise glyphs ahead of need, so that
// after the first second no frame rasterises any.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/kit.h"
#include "platform/sdl/state.h"

namespace kit {
namespace {

// Glyphs are prepared while a frame waits for its deadline, stopping this
// long before it, and at least this many in every frame, so that all are
// ready within the first second even when frames never wait.
constexpr std::chrono::microseconds kPrepareMargin{2000};
constexpr int kLeastGlyphsPreparedPerFrame = 16;

Uint64 TicksOf(std::chrono::microseconds duration) {
  return static_cast<Uint64>(duration.count()) * SDL_GetPerformanceFrequency() / 1'000'000;
}

void PrepareGlyphs(Session& session, Uint64 deadline) {
  const Uint64 margin = TicksOf(kPrepareMargin);
  for (int prepared = 0; !session.preparing.empty(); ++prepared) {
    if (prepared >= kLeastGlyphsPreparedPerFrame &&
        SDL_GetPerformanceCounter() + margin >= deadline) {
      break;
    }
    if (!session.preparing.back()->PrepareNext()) {
      session.preparing.pop_back();
    }
  }
}

void SleepUntil(Uint64 deadline) {
  const Uint64 now = SDL_GetPerformanceCounter();
  if (deadline > now) {
    std::this_thread::sleep_for(
        std::chrono::nanoseconds((deadline - now) * 1'000'000'000 / SDL_GetPerformanceFrequency()));
  }
}

}  // namespace

GlyphCache* CacheFor(Session& session, int sizePx, std::string_view toPrepare) {
  std::unique_ptr<GlyphCache>& cache = session.caches[sizePx];
  if (!cache) {
    cache = std::make_unique<GlyphCache>(session.font, sizePx, session.atlas.get(), toPrepare);
  }
  return cache.get();
}

bool FlushTextOrReport(Session& session) {
  if (session.text->Flush()) {
    return true;
  }
  ReportFailure("cannot draw in the window (" + SdlError() + ")");
  return false;
}

}  // namespace kit

int SetDrawScreen(int target) {
  return kit::Current() != nullptr && target == DX_SCREEN_BACK ? 0 : -1;
}

int ScreenFlip() {
  kit::Session* session = kit::Current();
  if (session == nullptr || !kit::FlushTextOrReport(*session)) {
    return -1;
  }
  const kit::Config& config = kit::TheState().config;
  const int frame = session->framesBegun - 1;
  if (config.hooks.beforePresent) {
    config.hooks.beforePresent(frame);
  }
  if (session->wakeup && session->woke != 0) {
    session->wakeup->Measure(session->askedWake, session->woke, SDL_GetPerformanceCounter());
  }
  SDL_RenderPresent(session->renderer.get());
  if (config.hooks.afterPresent) {
    config.hooks.afterPresent(frame);
  }
  const Uint64 now = SDL_GetPerformanceCounter();
  Uint64 until = config.pacing ? session->pacer->WaitUntil(now) : now;
  // Vsync held this present: the next frame reads its input just in time
  // for the next refresh instead of at once (see vsync_wakeup.h).
  if (config.pacing && session->wakeup && until == now) {
    until = session->wakeup->WakeAt(now);
  }
  kit::PrepareGlyphs(*session, until);
  kit::SleepUntil(until);
  session->askedWake = until;
  session->woke = SDL_GetPerformanceCounter();
  return 0;
}

int ClearDrawScreen(const KitRect* rect) {
  kit::Session* session = kit::Current();
  if (session == nullptr || !kit::FlushTextOrReport(*session)) {
    return -1;
  }
  SDL_Renderer* renderer = session->renderer.get();
  int result = SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  if (result == 0) {
    if (rect == nullptr) {
      result = SDL_RenderClear(renderer);
    } else {
      const SDL_Rect area{rect->left, rect->top, rect->right - rect->left,
                          rect->bottom - rect->top};
      result = SDL_RenderFillRect(renderer, &area);
    }
  }
  if (result != 0) {
    kit::ReportFailure("cannot clear the window (" + kit::SdlError() + ")");
    return -1;
  }
  return 0;
}
