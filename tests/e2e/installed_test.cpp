// The installed game: from an install into a prefix, or from the Debian
// package (MINIGAME_UNDER_TEST names the binary then).
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <cstdlib>
#include <fstream>

#include "x_session.h"

namespace {

using namespace e2e;

std::string BinaryUnderTest() {
  const char* named = std::getenv("MINIGAME_UNDER_TEST");
  return named != nullptr ? named : MINIGAME_INSTALLED_BINARY;
}

TEST(InstalledGame, OpensItsWindowUnderItsAppIdAndClosesWithStatusZero) {
  const std::string binary = BinaryUnderTest();
  ASSERT_TRUE(std::ifstream(binary).good()) << binary;
  LockScope scope;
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
  const auto pixels = x.Capture(*window);
  EXPECT_GE(CountNear(pixels, 55, 120, 600, 154, {255, 255, 0}), 20);  // the menu's title

  x.RequestClose(*window);
  EXPECT_EQ(game->WaitFor(5s), std::optional<int>(0)) << game->Stderr();
  ASSERT_EQ(std::system(("rm -rf '" + runtime + "'").c_str()), 0);
}

}  // namespace
