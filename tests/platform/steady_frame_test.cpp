// A steady frame of the game, at any window size, allocates nothing: the
// text comes from the atlas built into the program, the picture's memory is
// the host's, and the frame's bookkeeping is fixed in size.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "kit_fixture.h"
#include "shared/characters.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// Every allocation of the program's C++ code, counted. Never inlined, so
// that the compiler does not see a free of what it takes for the standard
// operator new's memory.
[[gnu::noinline]] void* operator new(std::size_t bytes) {
  ++allocations;
  if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) {
    return memory;
  }
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
  std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

void DrawEveryGlyph() {
  ASSERT_EQ(ProcessMessage(), 0);
  ASSERT_EQ(ClearDrawScreen(), 0);
  for (int sizePx : kGameFontSizesPx) {
    ASSERT_EQ(SetFontSize(sizePx), 0);
    ASSERT_EQ(DrawString(0, 0, kGameCharacters.data(), GetColor(255, 0, 0)), 0);
    ASSERT_EQ(DrawFormatString(0, 40, GetColor(255, 255, 255), "%d:%02d", -30, 7), 0);
  }
  ASSERT_EQ(ScreenFlip(), 0);
}

TEST_F(KitTest, SteadyFramesAllocateNothingAtAnyWindowSize) {
  Start();
  kit::SetPacing(false);
  for (const auto& [w, h] : {std::pair{640, 480}, {1280, 960}, {1000, 700}, {640, 480}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    SDL_SetWindowSize(kit::sdl::Window(), w, h);
    DrawEveryGlyph();  // the resize is taken in here
    const long long before = allocations;
    for (int frame = 0; frame < 30; ++frame) {
      DrawEveryGlyph();
    }
    EXPECT_EQ(allocations - before, 0);
  }
  kit::SetPacing(true);
}

}  // namespace
