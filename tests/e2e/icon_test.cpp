// The window's icon as a task bar or window switcher reads it: the
// _NET_WM_ICON property of the game's window, every size in it, and its
// pixels beside the ones built into the game and the SVG's colours.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sdl/window_icon.h"
#include "x_session.h"

namespace {

using namespace e2e;

struct Icon {
  int width;
  int height;
  std::vector<std::uint32_t> argb;  // row by row, as the property holds them
};

// Every icon in the window's property: width, height, then width * height
// ARGB pixels, one after another. Format 32 comes to a client as longs.
std::vector<Icon> ReadIcons(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  std::vector<Icon> icons;
  if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                         &count, &left, &data) != Success ||
      data == nullptr) {
    return icons;
  }
  const auto* longs = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long at = 0; format == 32 && at + 2 <= count;) {
    Icon icon{static_cast<int>(longs[at]), static_cast<int>(longs[at + 1]), {}};
    at += 2;
    const unsigned long pixels = static_cast<unsigned long>(icon.width) * icon.height;
    if (pixels > count - at) {
      ADD_FAILURE() << "an icon of " << icon.width << " x " << icon.height << " is cut short";
      break;
    }
    for (unsigned long i = 0; i < pixels; ++i) {
      icon.argb.push_back(static_cast<std::uint32_t>(longs[at + i]));
    }
    at += pixels;
    icons.push_back(std::move(icon));
  }
  XFree(data);
  return icons;
}

TEST(WindowIcon, TheWindowShowsTheGamesIconAtTheSizeBuiltIn) {
  NetworkScope scope;
  XServer x;
  const std::string runtime = MakePrivateDirectory();
  auto game = StartGame(MINIGAME_BINARY, x, scope, runtime);
  const auto window = x.WaitForWindow("DxLib", game->pid(), 10s);
  ASSERT_TRUE(window.has_value()) << game->Stderr();
  const std::vector<Icon> icons = ReadIcons(x.display(), *window);

  const kit::sdl::WindowIcon& built = kit::sdl::kWindowIcon;
  ASSERT_EQ(icons.size(), 1u);
  const Icon& icon = icons[0];
  EXPECT_EQ(icon.width, 64);
  EXPECT_EQ(icon.height, 64);
  ASSERT_EQ(icon.width, built.width);
  ASSERT_EQ(icon.height, built.height);
  int differing = 0;
  for (int i = 0; i < built.width * built.height; ++i) {
    const unsigned char* p = &built.rgba[i * 4];
    const std::uint32_t argb =
        std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    differing += icon.argb[i] != argb;
  }
  EXPECT_EQ(differing, 0) << "pixels of the window's icon are not the ones built in";

  // The SVG's colours where they are drawn (its 256 px scaled to 64): the
  // star's fill, the red circle, the green square, the black field, and
  // nothing outside the field's rounded corner.
  struct Probe {
    const char* what;
    int x;
    int y;
    std::uint32_t argb;
  };
  const Probe kProbes[] = {{"the star's fill", 32, 34, 0xffffff9b},
                           {"the red circle", 15, 14, 0xffff0000},
                           {"the green square", 48, 14, 0xff00ff00},
                           {"the black field", 6, 40, 0xff000000},
                           {"outside the corner", 0, 0, 0x00000000}};
  for (const Probe& probe : kProbes) {
    const std::uint32_t argb = icon.argb[probe.y * icon.width + probe.x];
    // Nothing outside the field is drawn, whatever colour it would be.
    const std::uint32_t seen = (argb >> 24) == 0 ? 0 : argb;
    EXPECT_EQ(seen, probe.argb) << probe.what << std::hex << ": 0x" << seen;
  }

  x.RequestClose(*window);
  EXPECT_EQ(game->WaitFor(5s), std::optional<int>(0)) << game->Stderr();
  ASSERT_EQ(std::system(("rm -rf '" + runtime + "'").c_str()), 0);
}

}  // namespace
