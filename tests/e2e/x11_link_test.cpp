// The kit's own link to the X server (src/platform/sdl/xlib.h) tells its
// puts from the other requests on the connection by their serials: a
// request of SDL's that fails harmlessly between two frames' puts is not a
// refused put. Read as one, it would end the game with status 1.
//
// The kit runs here in a real window of its own Xvfb, driven frame by frame
// by hand, so that no event read between the frames tells the link early
// that its puts went through.
#include "kit_fixture.h"
// After GoogleTest, whose names Xlib's macros (None, Bool) would break.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <string>
#include <vector>

#include "platform/sdl/xlib.h"
#include "xvfb_server.h"

namespace {

// The frames drawn: each one a pixel of its own in the back buffer, which
// the kit then shows whole.
constexpr int kFrames = 4;
// The frame after whose puts the failing request is made, and the one after
// whose puts its failure is read.
constexpr int kFailingAfterFrame = 0;
constexpr int kFailureReadAfterFrame = 1;

// The kit's session ends (KitTest's TearDown) before its X server does.
class X11LinkTest : public KitTest {
 protected:
  // Without MIT-SHM every put is a plain one, as across an untrusted ssh,
  // and without RENDER every picture is put. (A shared put is always
  // answered before the next frame's: the picture is not drawn in again
  // before the server has read it.)
  XvfbServer server_{"800x600x24", {"-extension", "MIT-SHM", "-extension", "RENDER"}};
};

TEST_F(X11LinkTest, AFailedRequestNotTheLinksBetweenTwoPutsEndsNothingInARealWindow) {
  ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
  server_.UseForTheKit();
  Start();
  kit::SetPacing(false);
  ASSERT_EQ(kit::sdl::HowPicturesReachX11(), kit::sdl::X11Pictures::InTheRequests);
  Display* display = kit::sdl::X11DisplayOf(kit::sdl::Window());
  ASSERT_NE(display, nullptr);
  // A window never mapped: a focus request to it fails (BadMatch), as
  // SDL's may when its window is not viewable.
  const ::Window unmapped =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSync(display, False);  // every request so far answered

  testing::internal::CaptureStderr();
  unsigned long focus = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    Plot(frame, 0, 255, 255, 255);
    EXPECT_EQ(ScreenFlip(), 0) << "frame " << frame;
    if (frame == kFailingAfterFrame) {
      focus = NextRequest(display);
      XSetInputFocus(display, unmapped, RevertToParent, CurrentTime);
    } else if (frame == kFailureReadAfterFrame) {
      XSync(display, False);
    }
  }
  const std::string said = testing::internal::GetCapturedStderr();
  // The failure was there to be misread.
  EXPECT_TRUE(kit::sdl::RequestRefused(display, focus, focus));
  EXPECT_EQ(said, "");
  EXPECT_EQ(kit::ExitStatus(), 0);
  EXPECT_EQ(kit::sdl::HowPicturesReachX11(), kit::sdl::X11Pictures::InTheRequests);
  XDestroyWindow(display, unmapped);
}

// Serials start again with each connection: a failure on another one, at
// the serial of one of the link's puts, is not the link's.
TEST_F(X11LinkTest, AFailedRequestOnAnotherConnectionIsNotTheLinksInARealWindow) {
  ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
  server_.UseForTheKit();
  Start();
  kit::SetPacing(false);
  Display* game = kit::sdl::X11DisplayOf(kit::sdl::Window());
  ASSERT_NE(game, nullptr);
  Display* other = XOpenDisplay(server_.display().c_str());
  ASSERT_NE(other, nullptr);
  const ::Window unmapped =
      XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XSync(other, False);
  // The other connection's serials catch up with the game's, so that its
  // failure falls among the puts' serials.
  while (NextRequest(other) < NextRequest(game) + 2) {
    XNoOp(other);
  }
  testing::internal::CaptureStderr();
  const unsigned long from = NextRequest(game);
  Plot(0, 0, 255, 255, 255);
  EXPECT_EQ(ScreenFlip(), 0);
  const unsigned long to = NextRequest(game) - 1;
  ASSERT_LT(from, to);
  while (NextRequest(other) < from) {
    XNoOp(other);
  }
  const unsigned long failed = NextRequest(other);
  ASSERT_LE(failed, to);
  XSetInputFocus(other, unmapped, RevertToParent, CurrentTime);
  XSync(other, False);
  XSync(game, False);
  for (int frame = 0; frame < 2; ++frame) {
    Plot(frame + 1, 0, 255, 255, 255);
    EXPECT_EQ(ScreenFlip(), 0) << "frame " << frame;
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(kit::sdl::RequestRefused(other, failed, failed));
  EXPECT_FALSE(kit::sdl::RequestRefused(game, failed, failed));
  EXPECT_EQ(said, "");
  EXPECT_EQ(kit::ExitStatus(), 0);
  XDestroyWindow(other, unmapped);
  XCloseDisplay(other);
}

// The request log tells every kind of the host's requests the server
// refused, whichever was refused first, and each refusal once: a refused
// drawing request does not hide a refused shared put after it.
TEST_F(X11LinkTest, EveryKindRefusedIsToldOnceWhicheverCameFirstInARealWindow) {
  ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
  server_.UseForTheKit();
  Start();
  Display* display = kit::sdl::X11DisplayOf(kit::sdl::Window());
  ASSERT_NE(display, nullptr);
  const ::Window unmapped =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSync(display, False);
  EXPECT_FALSE(kit::sdl::TakeRefusals(display).Any()) << "the start's own requests";
  // Requests of the host's, as the log is told of them: a focus request to
  // a window never mapped fails (BadMatch), a NoOp never does.
  const auto noted = [&](kit::sdl::HostRequest kind, bool refused) {
    const unsigned long first = NextRequest(display);
    if (refused) {
      XSetInputFocus(display, unmapped, RevertToParent, CurrentTime);
    } else {
      XNoOp(display);
    }
    kit::sdl::NoteRequests(display, first, kind);
  };
  noted(kit::sdl::HostRequest::kDrawing, true);
  noted(kit::sdl::HostRequest::kPlainPut, false);
  noted(kit::sdl::HostRequest::kSharedPut, true);
  XSync(display, False);  // every answer read
  const kit::sdl::Refused refused = kit::sdl::TakeRefusals(display);
  EXPECT_TRUE(refused.drawing);
  EXPECT_TRUE(refused.sharedPut);
  EXPECT_FALSE(refused.plainPut);
  EXPECT_FALSE(kit::sdl::TakeRefusals(display).Any()) << "a refusal told twice";
  XDestroyWindow(display, unmapped);
  XSync(display, False);
}

}  // namespace
