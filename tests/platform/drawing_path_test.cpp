// Which renderer the kit takes, and that the software path stays free of
// OpenGL in a real X window.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit_fixture.h"
#include "platform/sdl/drawing_path.h"
#include "server_pixels.h"
#include "xvfb_server.h"

namespace {

TEST_F(KitTest, SdlsHintsChooseTheRenderer) {
  struct Case {
    const char* renderDriver;
    const char* framebuffer;
    bool accelerated;
  };
  for (const Case& c :
       {Case{"software", nullptr, false}, Case{"opengl", nullptr, true},
        Case{"opengles2", "0", true}, Case{nullptr, "0", false}, Case{nullptr, "software", false},
        Case{nullptr, "1", true}, Case{nullptr, "opengl", true}}) {
    c.renderDriver ? setenv("SDL_RENDER_DRIVER", c.renderDriver, 1) : unsetenv("SDL_RENDER_DRIVER");
    c.framebuffer ? setenv("SDL_FRAMEBUFFER_ACCELERATION", c.framebuffer, 1)
                  : unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    EXPECT_EQ(kit::sdl::UseAcceleratedRenderer(), c.accelerated)
        << (c.renderDriver ? c.renderDriver : "-") << " " << (c.framebuffer ? c.framebuffer : "-");
  }
}

TEST(DrawingPath, DisplaysAcrossTheNetworkAreToldFromLocalOnes) {
  struct Case {
    const char* display;
    bool acrossTheNetwork;
  };
  for (const Case& c :
       {Case{":0", false}, Case{":1.0", false}, Case{"unix:0", false},
        Case{"/tmp/launch-x/org.x:0", false}, Case{"", false}, Case{"localhost:10.0", true},
        Case{"127.0.0.1:3", true}, Case{"thin-client.lan:0", true}, Case{"[::1]:0", true}}) {
    EXPECT_EQ(kit::sdl::DisplayIsAcrossTheNetwork(c.display), c.acrossTheNetwork) << c.display;
  }
  EXPECT_FALSE(kit::sdl::DisplayIsAcrossTheNetwork(nullptr));
}

std::string MappedFiles() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

// Without a GPU (no render node here) the kit draws into the window's own
// pixels, and loads no OpenGL library or Mesa driver on the way, nor any
// font library: the glyphs were made when the program was built.
TEST_F(KitTest, WithoutAGpuTheKitDrawsWithoutOpenGlInARealWindow) {
  if (access("/dev/dri", F_OK) == 0) {
    GTEST_SKIP() << "this machine has a GPU";
  }
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  Start();
  EXPECT_EQ(kit::sdl::Renderer(), nullptr);
  ASSERT_EQ(SetFontSize(32), 0);
  ASSERT_EQ(DrawString(100, 100, "★", GetColor(255, 255, 0)), 0);
  ASSERT_EQ(ScreenFlip(), 0);
  // At the picture's size the picture is drawn in the window's own image,
  // and the server holds it as drawn.
  const std::vector<std::uint32_t> shown =
      ServerPixels(kit::sdl::Window(), kScreenWidthPx, kScreenHeightPx);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx);
  const kit::Picture canvas = kit::host::Canvas();
  int yellow = 0;
  for (int y = 0; y < kScreenHeightPx; ++y) {
    for (int x = 0; x < kScreenWidthPx; ++x) {
      const std::uint32_t pixel = shown[static_cast<std::size_t>(y) * kScreenWidthPx + x];
      yellow += pixel == 0xFFFF00;
      EXPECT_EQ(canvas.Row(y)[x] & 0xFFFFFF, pixel) << x << ", " << y;
      if (testing::Test::HasFailure()) {
        return;
      }
    }
  }
  EXPECT_GT(yellow, 100);
  const std::string maps = MappedFiles();
  for (const char* library : {"libGL", "libGLX", "libEGL", "swrast_dri", "libgallium",
                              "libSDL2_ttf", "libfreetype", "libfontconfig"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
  }
  DxLib_End();
}

}  // namespace
