// The floor of the page's start-up benchmark (tests/web/bench.mjs): an empty
// build, linked as the game is, that shows one black frame on the same page.
#include <emscripten.h>

#include <vector>

// clang-format off
EM_JS(void, floor_show, (const unsigned char* rgba, int width, int height), {
  const context = Module.canvas.getContext("2d");
  context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                                     width, height), 0, 0);
});
// clang-format on

int main() {
  constexpr int kWidthPx = 640;
  constexpr int kHeightPx = 480;
  std::vector<unsigned char> black(kWidthPx * kHeightPx * 4);
  for (std::size_t i = 3; i < black.size(); i += 4) {
    black[i] = 255;
  }
  floor_show(black.data(), kWidthPx, kHeightPx);
  return 0;
}
