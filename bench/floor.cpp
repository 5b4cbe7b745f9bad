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
// an OpenGL window, with vsync) or "surface" (SDL's software renderer into
// the window's surface in memory). Without it the floor takes the kit's own
// choice for this machine.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/frame_pacer.h"
#include "platform/sdl/drawing_path.h"
#include "stats.h"

namespace {

constexpr int kMeasureFromFrame = 90;

SDL_Renderer* CreateRenderer(SDL_Window* window, bool opengl) {
  if (opengl) {
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

bool EmptyFrame(SDL_Renderer* renderer) {
  SDL_Event event;
  bool open = true;
  while (SDL_PollEvent(&event) != 0) {
    open = open && event.type != SDL_QUIT;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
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
  const bool opengl = argc == 4 ? std::string(argv[3]) == "opengl" : kit::UseAcceleratedRenderer();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minigame-bench-floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("DxLib", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 480, opengl ? SDL_WINDOW_OPENGL : 0);
  SDL_Renderer* renderer = window != nullptr ? CreateRenderer(window, opengl) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "minigame-bench-floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);

  if (mode == "frames") {
    std::vector<double> us;
    for (int frame = 0; frame < amount; ++frame) {
      const std::int64_t start = bench::NowNs();
      EmptyFrame(renderer);
      us.push_back((bench::NowNs() - start) / 1e3);
    }
    std::printf("renderer=%s median_us=%.1f p90_us=%.1f\n", info.name, bench::Percentile(us, 50),
                bench::Percentile(us, 90));
  } else {
    kit::FramePacer pacer(SDL_GetPerformanceFrequency(), 60, false);
    const int lastFrame = kMeasureFromFrame + amount * 60;
    double startupMs = -1;
    double cpuAtStart = 0;
    std::vector<std::int64_t> presents;
    for (int frame = 0; frame <= lastFrame && EmptyFrame(renderer); ++frame) {
      if (startupMs < 0) {
        startupMs = bench::MsSinceLaunch();
      }
      if (frame == kMeasureFromFrame) {
        cpuAtStart = bench::CpuSeconds();
      }
      if (frame >= kMeasureFromFrame) {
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
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
