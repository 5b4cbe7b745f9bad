// A failure inside the frame loop ends the program with status 1, as a
// failed start does: the kit remembers the failure past DxLib_End, and the
// program's entry returns kit::ExitStatus() once WinMain is over. The game's
// own loop runs here on the real kit, and SDL itself fails: this binary
// stands in for SDL's call that shows the window's surface, which fails
// when told to and is SDL's own otherwise.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "kit_fixture.h"

namespace {

bool failing = false;

template <typename Function>
Function SdlsOwn(const char* name) {
  const auto function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
  if (function == nullptr) {
    std::fprintf(stderr, "no %s after this binary's\n", name);
    std::abort();
  }
  return function;
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  if (failing) {
    return SDL_SetError("the test fails the present");
  }
  static const auto sdls = SdlsOwn<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  return sdls(window);
}

namespace {

constexpr int kFailingFrame = 3;

// What the program does, with SDL failing to show a frame from
// kFailingFrame on; ends the process with the status the program would end
// with, or 3 when WinMain returned with the window still open. The menu
// stands still by then, so the window is uncovered too: the whole picture
// has to be shown again.
[[noreturn]] void RunTheGameFailing() {
  kit::SetPacing(false);
  kit::FrameHooks hooks;
  hooks.beforeEvents = [](int frame) {
    if (frame == kFailingFrame) {
      failing = true;
      SDL_Event exposed{};
      exposed.type = SDL_WINDOWEVENT;
      exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
      exposed.window.windowID = SDL_GetWindowID(kit::sdl::Window());
      SDL_PushEvent(&exposed);
    }
  };
  kit::SetFrameHooks(hooks);
  WinMain(nullptr, nullptr, nullptr, 0);
  std::exit(kit::sdl::Window() == nullptr ? kit::ExitStatus() : 3);
}

TEST_F(KitTest, AFailureInsideTheLoopEndsTheProgramWithStatusOneAndOneLine) {
  EXPECT_EXIT(RunTheGameFailing(), ::testing::ExitedWithCode(1),
              "^minigame: cannot show the picture in the window \\(the test fails the "
              "present\\)\n$");
}

TEST_F(KitTest, WithoutAFailureTheSameRunEndsWithStatusZero) {
  // The stand-ins forward to SDL, and a closed window is no failure.
  EXPECT_EXIT(
      {
        kit::FrameHooks hooks;
        hooks.beforeEvents = [](int frame) {
          if (frame == kFailingFrame) {
            kit::RequestClose();
          }
        };
        kit::SetPacing(false);
        kit::SetFrameHooks(hooks);
        WinMain(nullptr, nullptr, nullptr, 0);
        std::exit(kit::sdl::Window() == nullptr ? kit::ExitStatus() : 3);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
