// A failure inside the frame loop ends the program with status 1, as a
// failed start does: the kit remembers the failure past DxLib_End, and the
// program's entry returns kit::ExitStatus() once WinMain is over. The game's
// own loop runs here on the real kit, and SDL itself fails: this binary
// stands in for three of SDL's calls, which fail when told to and are SDL's
// own otherwise. Text is drawn as textured quads (SDL_RenderGeometry) or,
// on the software renderer the fixture runs, as filled ink
// (SDL_RenderFillRects).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "kit_fixture.h"

namespace {

// The SDL call that fails from the chosen frame on.
enum class Failing { Nothing, Clear, Text };

Failing failing = Failing::Nothing;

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

extern "C" int SDL_RenderClear(SDL_Renderer* renderer) {
  if (failing == Failing::Clear) {
    return SDL_SetError("the test fails the clear");
  }
  static const auto sdls = SdlsOwn<int (*)(SDL_Renderer*)>("SDL_RenderClear");
  return sdls(renderer);
}

extern "C" int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture,
                                  const SDL_Vertex* vertices, int vertexCount, const int* indices,
                                  int indexCount) {
  if (failing == Failing::Text) {
    return SDL_SetError("the test fails the text");
  }
  static const auto sdls =
      SdlsOwn<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int)>(
          "SDL_RenderGeometry");
  return sdls(renderer, texture, vertices, vertexCount, indices, indexCount);
}

extern "C" int SDL_RenderFillRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count) {
  if (failing == Failing::Text) {
    return SDL_SetError("the test fails the text");
  }
  static const auto sdls =
      SdlsOwn<int (*)(SDL_Renderer*, const SDL_Rect*, int)>("SDL_RenderFillRects");
  return sdls(renderer, rects, count);
}

namespace {

constexpr int kFailingFrame = 3;

// What the program does, with one SDL call failing from kFailingFrame on;
// ends the process with the status the program would end with, or 3 when
// WinMain returned with the window still open.
[[noreturn]] void RunTheGameFailing(Failing call) {
  kit::SetPacing(false);
  kit::FrameHooks hooks;
  hooks.beforeEvents = [call](int frame) {
    if (frame == kFailingFrame) {
      failing = call;
    }
  };
  kit::SetFrameHooks(hooks);
  WinMain(nullptr, nullptr, nullptr, 0);
  std::exit(kit::Window() == nullptr ? kit::ExitStatus() : 3);
}

TEST_F(KitTest, AFailureInsideTheLoopEndsTheProgramWithStatusOneAndOneLine) {
  struct Case {
    const char* name;
    Failing call;
    const char* line;
  };
  const Case cases[] = {
      {"the clear", Failing::Clear,
       "^minigame: cannot clear the window \\(the test fails the clear\\)\n$"},
      {"the text", Failing::Text,
       "^minigame: cannot draw in the window \\(the test fails the text\\)\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(RunTheGameFailing(c.call), ::testing::ExitedWithCode(1), c.line);
  }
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
        std::exit(kit::Window() == nullptr ? kit::ExitStatus() : 3);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
