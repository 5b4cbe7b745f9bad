// The installed game: from an install into a prefix, or from the Debian
// package (MINIGAME_UNDER_TEST names the binary then, and
// MINIGAME_EXPECTED_VERSION the package's version, which --version says).
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <X11/keysym.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "x_session.h"

namespace {

using namespace e2e;

std::string BinaryUnderTest() {
  const char* named = std::getenv("MINIGAME_UNDER_TEST");
  return named != nullptr ? named : MINIGAME_INSTALLED_BINARY;
}

std::string ExpectedVersion() {
  const char* named = std::getenv("MINIGAME_EXPECTED_VERSION");
  return named != nullptr ? named : MINIGAME_VERSION;
}

TEST(InstalledGame, OpensItsWindowUnderItsAppIdPlaysAndClosesWithStatusZero) {
  const std::string binary = BinaryUnderTest();
  ASSERT_TRUE(std::ifstream(binary).good()) << binary;
  NetworkScope scope;
  XServer x;
  const std::string runtime = MakePrivateDirectory();
  auto game = StartGame(binary, x, scope, runtime);
  const auto window = x.WaitForWindow("DxLib", game->pid(), 10s);
  ASSERT_TRUE(window.has_value()) << game->Stderr();

  XClassHint hint{};
  ASSERT_NE(XGetClassHint(x.display(), *window, &hint), 0);
  EXPECT_STREQ(hint.res_class, MINIGAME_APP_ID);  // what the desktop entry's StartupWMClass names
  XFree(hint.res_name);
  XFree(hint.res_class);
  const XWindowAttributes attributes = x.Attributes(*window);
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 480);
  constexpr Rgb kYellow = {255, 255, 0};
  constexpr Rgb kWhite = {255, 255, 255};
  auto pixels = x.Capture(*window);
  EXPECT_GE(CountNear(pixels, 55, 120, 600, 154, kYellow), 20);       // the menu's title
  EXPECT_GE(CountNear(pixels, 380, 300, 440, 320, {255, 0, 0}), 20);  // ゲーム, chosen

  // Enter opens the game: the title goes, the star stands in its row.
  x.Focus(*window);
  x.Tap(*window, XK_Return, 1);  // the menu stands still: its one frame is the game's first
  x.WaitForPresents(*window, 2);
  pixels = x.Capture(*window);
  EXPECT_EQ(CountNear(pixels, 55, 120, 600, 154, kYellow), 0);
  EXPECT_GE(CountNear(pixels, 320, 448, 352, 480, kWhite), 20);  // the star at (320, 448)
  EXPECT_GE(CountNear(pixels, 0, 0, 80, 18, kWhite), 20);        // the score

  x.RequestClose(*window);
  EXPECT_EQ(game->WaitFor(5s), std::optional<int>(0)) << game->Stderr();
  ASSERT_EQ(std::system(("rm -rf '" + runtime + "'").c_str()), 0);
}

TEST(InstalledGame, VersionSaysTheVersion) {
  const std::string binary = BinaryUnderTest();
  FILE* out = popen(("'" + binary + "' --version").c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string said;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), out) != nullptr) {
    said += chunk.data();
  }
  EXPECT_EQ(pclose(out), 0);
  EXPECT_EQ(said, "minigame " + ExpectedVersion() + "\n");
}

}  // namespace
