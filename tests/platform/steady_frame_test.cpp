// A steady frame of the game, at any window size, allocates nothing: the
// text comes from the atlas built into the program, the picture's memory is
// the host's, and the frame's bookkeeping is fixed in size.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "kit_fixture.h"
#include "platform/core/draw/glyph_atlas.h"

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

// The UTF-8 of a code point, in a buffer of the caller's.
void EncodeUtf8(char32_t c, char (&out)[5]) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) {
    out[0] = byte(c), out[1] = 0;
  } else if (c < 0x800) {
    out[0] = byte(0xC0 | c >> 6), out[1] = byte(0x80 | (c & 0x3F)), out[2] = 0;
  } else if (c < 0x10000) {
    out[0] = byte(0xE0 | c >> 12), out[1] = byte(0x80 | (c >> 6 & 0x3F));
    out[2] = byte(0x80 | (c & 0x3F)), out[3] = 0;
  } else {
    out[0] = byte(0xF0 | c >> 18), out[1] = byte(0x80 | (c >> 12 & 0x3F));
    out[2] = byte(0x80 | (c >> 6 & 0x3F)), out[3] = byte(0x80 | (c & 0x3F)), out[4] = 0;
  }
}

// Every glyph of the atlas at its size, and texts looked up in a language.
void DrawEveryGlyph() {
  ASSERT_EQ(ProcessMessage(), 0);
  ASSERT_EQ(ClearDrawScreen(), 0);
  int x = 0;
  for (const kit::AtlasGlyph& glyph : kit::AtlasGlyphs()) {
    char text[5];
    EncodeUtf8(glyph.codePoint, text);
    ASSERT_EQ(SetFontSize(glyph.sizePx), 0);
    ASSERT_EQ(DrawString(x, glyph.sizePx * 4, text, GetColor(255, 0, 0)), 0);
    x = (x + glyph.advance) % kScreenWidthPx;
  }
  for (const char* language : {"en", "ja"}) {
    ASSERT_TRUE(kit::SetLanguage(language));
    ASSERT_EQ(DrawFormatString(0, 40, GetColor(255, 255, 255), "スコア:%d", -30), 0);
    ASSERT_EQ(DrawString(0, 60, "ゲーム", GetColor(255, 255, 255)), 0);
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
