// The real program at --speed=50 in a real window: its frames reach the X
// server at half the rate, and never faster, while the picture moves.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using namespace e2e;

constexpr auto kStartLimit = 10s;

TEST(Speed, AtHalfSpeedTheServerGetsThirtyFramesASecondAndNeverMore) {
  struct Case {
    const char* option;
    int framesPerSecond;
  };
  constexpr unsigned long kSpanMs = 3000;
  constexpr int kSpansCounted = 2;
  NetworkScope scope;
  XServer x;
  PrivateDirectory runtime;
  for (const Case& c : {Case{"--speed=50", 30}, Case{"--speed=100", 60}}) {
    SCOPED_TRACE(c.option);
    auto game = StartGame(MINIGAME_BINARY, x, scope, runtime.path(), {}, {}, {c.option});
    const auto window = x.WaitForWindow("DxLib", game->pid(), kStartLimit);
    ASSERT_TRUE(window.has_value()) << game->Stderr();
    x.Focus(*window);
    x.Tap(*window, XK_Return, 1);  // the game screen's time changes in every frame
    const std::size_t from = x.Presents(*window).size();
    // As many frames as the speed gives in two spans: a game at any higher
    // speed would show them sooner, one at a lower speed later; either way
    // they come, so no time is taken as a limit but the frames' own.
    const int counted = kSpansCounted * static_cast<int>(kSpanMs / 1000) * c.framesPerSecond;
    x.WaitForPresents(*window, counted, 60s);
    const std::vector<unsigned long>& all = x.Presents(*window);
    const std::vector<unsigned long> times(all.begin() + static_cast<std::ptrdiff_t>(from),
                                           all.end());
    const std::size_t most = MostFramesWithin(times, kSpanMs);
    const double seconds = ((times.back() - times.front()) & 0xFFFFFFFFul) / 1000.0;
    std::printf("%s: %zu frames in %.3f s, %.2f per second, at most %zu in %lu ms\n", c.option,
                times.size(), seconds, (times.size() - 1) / seconds, most, kSpanMs);
    // The pacer never wakes a frame before its time: a span holds no more
    // than its frames, the one at each end and one for the clock's rounding.
    EXPECT_LE(most, kSpanMs * c.framesPerSecond / 1000 + 3) << "frames in " << kSpanMs << " ms";
    EXPECT_EQ(game->End(5s), std::optional<int>(0)) << game->Stderr();
  }
}

}  // namespace
