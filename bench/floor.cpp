// The floor: an SDL program that only clears and presents the game's window,
// the least any frame of the game can cost.
//
//   minigame-bench-floor window SECONDS [PATH]   paced to 60 frames per second;
//                                                the same line of figures as
//                                                the game's
//   minigame-bench-floor frames COUNT [PATH]     as fast as it goes; the median
//                                                and 90th percentile of a
//                                                frame, in µs
//
// PATH is how it draws, as the kit can: "opengl" (an accelerated renderer on
// an OpenGL window, with vsync) or "surface" (the window's surface in
// memory, filled black and shown). Without it the floor takes the kit's own
// choice for this machine.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/pace/frame_pacer.h"
#include "platform/sdl/drawing_path.h"
#include "stats.h"

namespace {

constexpr int kMeasureFromFrame = 90;

// How the floor draws: an OpenGL renderer, or the window's surface.
struct Drawing {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // none where it draws in the surface

  const char* Name() const { return renderer != nullptr ? "opengl" : "surface"; }
};

bool Start(Drawing& drawing, bool opengl) {
  if (opengl) {
    drawing.renderer = SDL_CreateRenderer(drawing.window, -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    return drawing.renderer != nullptr;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_GetWindowSurface(drawing.window) != nullptr;
}

bool EmptyFrame(const Drawing& drawing) {
  SDL_Event event;
  bool open = true;
  while (SDL_PollEvent(&event) != 0) {
    open = open && event.type != SDL_QUIT;
  }
  if (drawing.renderer != nullptr) {
    SDL_SetRenderDrawColor(drawing.renderer, 0, 0, 0, 255);
    SDL_RenderClear(drawing.renderer);
    SDL_RenderPresent(drawing.renderer);
  } else {
    SDL_Surface* surface = SDL_GetWindowSurface(drawing.window);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(drawing.window);
  }
  return open;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: minigame-bench-floor window SECONDS | frames COUNT [opengl|surface]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int amount = std::atoi(argv[2]);
  const bool opengl =
      argc == 4 ? std::string(argv[3]) == "opengl" : kit::sdl::UseAcceleratedRenderer();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minigame-bench-floor: %s\n", SDL_GetError());
    return 1;
  }
  Drawing drawing;
  drawing.window = SDL_CreateWindow("DxLib", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                    480, opengl ? SDL_WINDOW_OPENGL : 0);
  if (drawing.window == nullptr || !Start(drawing, opengl)) {
    std::fprintf(stderr, "minigame-bench-floor: %s\n", SDL_GetError());
    return 1;
  }

  if (mode == "frames") {
    std::vector<double> us;
    for (int frame = 0; frame < amount; ++frame) {
      const std::int64_t start = bench::NowNs();
      EmptyFrame(drawing);
      us.push_back((bench::NowNs() - start) / 1e3);
    }
    std::printf("path=%s median_us=%.1f p90_us=%.1f\n", drawing.Name(), bench::Percentile(us, 50),
                bench::Percentile(us, 90));
  } else {
    kit::FramePacer pacer(SDL_GetPerformanceFrequency(), 60, false);
    bench::Span span(kMeasureFromFrame, amount);
    bool measuring = false;
    double startupMs = -1;
    bool shownOnce = false;
    double cpuAtStart = 0;
    std::vector<std::int64_t> presents;
    for (int frame = 0; !span.Over(frame) && EmptyFrame(drawing); ++frame) {
      if (!shownOnce) {
        shownOnce = true;
        startupMs = bench::MsSinceLaunch();
      }
      if (!measuring && span.Measures(frame)) {
        measuring = true;
        cpuAtStart = bench::CpuSeconds();
      }
      if (measuring) {
        presents.push_back(bench::NowNs());
      }
      const Uint64 now = SDL_GetPerformanceCounter();
      const Uint64 until = pacer.WaitUntil(now);
      if (until > now) {
        std::this_thread::sleep_for(std::chrono::nanoseconds((until - now) * 1'000'000'000 /
                                                             SDL_GetPerformanceFrequency()));
      }
    }
    bench::WindowFigures f = bench::FiguresOf(presents, bench::CpuSeconds() - cpuAtStart);
    f.startupMs = startupMs;
    bench::Print(f);
  }
  if (drawing.renderer != nullptr) {
    SDL_DestroyRenderer(drawing.renderer);
  }
  SDL_DestroyWindow(drawing.window);
  SDL_Quit();
  return 0;
}
