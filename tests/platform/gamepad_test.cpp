// Game pads as the game's keys: the stick's dead zone and hysteresis, keys
// held by several holders at once, and virtual pads through the kit.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "platform/core/input/keyboard.h"
#include "platform/core/input/stick.h"
#include "virtual_pad.h"

namespace {

// An SDL axis is a signed 16-bit value, so its two ends differ by one: it goes down to -32768 but
// only up to 32767.
constexpr int kFull = 32767;
constexpr int kFullBack = -32768;

// Each row moves the stick on from the row before it.
struct StickStep {
  const char* what;
  int x;
  int y;
  // Each axis gives -1, 0 or 1, with -1 meaning left or up.
  kit::StickDirections expected;
};

// One Stick lives through the whole table, so a row's result depends on the rows before it, and
// rows cannot be moved or dropped alone. kStickPressUnits - 1 reads as 0 on the way up from rest,
// while kStickReleaseUnits still reads as 1 once the half way row has pressed. Likewise y = 12000
// keeps down held after 23170 pressed it, and 10000 lets it go.
TEST(Stick, HasADeadZoneAndHysteresisOnEachAxis) {
  const std::vector<StickStep> steps{
      {"at rest", 0, 0, {0, 0}},
      {"resting off centre", 9000, -9000, {0, 0}},
      {"just short of half way", kit::kStickPressUnits - 1, 0, {0, 0}},
      {"half way right", kit::kStickPressUnits, 0, {1, 0}},
      {"back to just above a third", kit::kStickReleaseUnits, 0, {1, 0}},
      {"below a third", kit::kStickReleaseUnits - 1, 0, {0, 0}},
      {"up again short of half way", kit::kStickPressUnits - 1, 0, {0, 0}},
      {"full right, 25 degrees askew down", kFull, 15280, {1, 0}},
      {"full right, 29 degrees askew up", 28659, -15886, {1, 0}},
      {"full right, 31 degrees askew up", 28087, -16876, {1, -1}},
      {"between right and down", 23170, 23170, {1, 1}},
      {"towards right, down above a third", kFull, 12000, {1, 1}},
      {"towards right, down below a third", kFull, 10000, {1, 0}},
      {"flicked across to full left", kFullBack, 0, {-1, 0}},
      {"flicked to full up", 0, kFullBack, {0, -1}},
      {"full down", 0, kFull, {0, 1}},
      {"let go", 0, 0, {0, 0}},
  };
  kit::Stick stick;
  for (const StickStep& step : steps) {
    // Each axis is judged by its own value, so a tilt becomes a diagonal where the smaller axis
    // crosses the press threshold: -15886 at 29 degrees leaves the vertical at 0, and -16876 at 31
    // degrees makes it -1.
    stick.MoveHorizontal(step.x);
    stick.MoveVertical(step.y);
    const kit::StickDirections got = stick.Directions();
    EXPECT_EQ(got, step.expected) << step.what << ": got " << got.horizontal << ", "
                                  << got.vertical;
  }
}

// Stands for one frame's look at the keys. The keyboard is not const because a snapshot also uses
// up the presses waiting to be seen.
std::array<char, 256> Snapshot(kit::Keyboard& keyboard) {
  std::array<char, 256> keys{};
  keyboard.TakeSnapshot(keys.data());
  return keys;
}

TEST(KeyHolders, AKeyIsDownWhileAnyHolderHoldsIt) {
  // A holder is a device and one control on it, so two buttons of pad 3 hold the key separately,
  // and so does the same button on pad 4. Press and Release without a holder speak for the
  // keyboard itself.
  const kit::KeyHolder padA{3, SDL_CONTROLLER_BUTTON_A};
  const kit::KeyHolder padStart{3, SDL_CONTROLLER_BUTTON_START};
  const kit::KeyHolder otherPad{4, SDL_CONTROLLER_BUTTON_A};
  kit::Keyboard keyboard;
  keyboard.Press(kScanReturn);
  keyboard.Press(kScanReturn, padA);
  keyboard.Press(kScanReturn, padA);  // held already: no second hold
  keyboard.Press(kScanReturn, padStart);
  keyboard.Press(kScanReturn, otherPad);
  EXPECT_EQ(Snapshot(keyboard)[kScanReturn], 1);
  keyboard.Release(kScanReturn);
  // This single release undoes both of padA's presses. If holds were counted, the key would still
  // be down after padStart lets go below.
  keyboard.Release(kScanReturn, padA);
  keyboard.Release(kScanReturn, otherPad);
  EXPECT_EQ(Snapshot(keyboard)[kScanReturn], 1) << "Start still holds it";
  keyboard.Release(kScanReturn, padStart);
  EXPECT_EQ(Snapshot(keyboard)[kScanReturn], 0);

  // A release by a holder that does not hold the key changes nothing.
  keyboard.Press(kScanLeft, padA);
  keyboard.Release(kScanLeft);
  keyboard.Release(kScanLeft, otherPad);
  EXPECT_EQ(Snapshot(keyboard)[kScanLeft], 1);
}

TEST(KeyHolders, ADevicePulledOutOrTheKeyboardLostLetsGoOfItsOwnOnly) {
  kit::Keyboard keyboard;
  keyboard.Press(kScanLeft, {3, 1});
  keyboard.Press(kScanEscape, {3, 2});
  keyboard.Press(kScanLeft, {4, 1});
  keyboard.Press(kScanRight);
  // The result is dropped on purpose: a press that no snapshot has seen can read as down once even
  // after its release, which would spoil the check that Escape is up.
  Snapshot(keyboard);
  keyboard.ReleaseDevice(3);
  auto keys = Snapshot(keyboard);
  EXPECT_EQ(keys[kScanLeft], 1) << "pad 4 holds it too";
  EXPECT_EQ(keys[kScanEscape], 0);
  EXPECT_EQ(keys[kScanRight], 1);
  // ReleaseAll drops the keyboard's own holds only: Right goes up, while Left stays down for pad 4
  // until ReleaseDevice(4).
  keyboard.ReleaseAll();
  keys = Snapshot(keyboard);
  EXPECT_EQ(keys[kScanRight], 0);
  EXPECT_EQ(keys[kScanLeft], 1) << "the pad's button is not the keyboard's";
  keyboard.ReleaseDevice(4);
  keys = Snapshot(keyboard);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 1), 0);
  // A holder that came back holds anew.
  keyboard.Press(kScanEscape, {3, 2});
  EXPECT_EQ(Snapshot(keyboard)[kScanEscape], 1);
}

// Runs each test on the real kit with virtual pads. SetUp only prepares; the test body calls
// Start() itself and then gives the kit a frame to open the pads before it presses anything.
class PadTest : public KitTest {
 public:
  void SetUp() override {
    KitTest::SetUp();
    AllowPadsWithoutFocus();
  }

  // The codes down in the next frame's snapshot.
  static std::vector<int> NextFrameKeys() {
    // ProcessMessage takes in the waiting events and begins the new frame, so it has to come
    // before the key state is read. The checks are EXPECT because ASSERT only works in functions
    // that return void.
    EXPECT_EQ(ProcessMessage(), 0);
    std::array<char, 256> keys{};
    EXPECT_EQ(GetHitKeyStateAll(keys.data()), 0);
    std::vector<int> down;
    // Codes come out in ascending order, so expected lists must be sorted by code too: Enter
    // before Right, Left before Right.
    for (int code = 0; code < 256; ++code) {
      if (keys[code] != 0) {
        down.push_back(code);
      }
    }
    return down;
  }
};

struct PadInput {
  const char* name;
  // Chooses the kind of row: with a button set, axis and value are ignored; without one, the axis
  // is moved to value.
  std::optional<SDL_GameControllerButton> button;
  SDL_GameControllerAxis axis;
  int value;
  std::vector<int> keys;
};

TEST_F(PadTest, EachButtonAndStickDirectionIsItsKey) {
  using Keys = std::vector<int>;
  const std::vector<PadInput> inputs{
      {"south (A)", SDL_CONTROLLER_BUTTON_A, {}, 0, Keys{kScanReturn}},
      {"Start", SDL_CONTROLLER_BUTTON_START, {}, 0, Keys{kScanReturn}},
      {"east (B)", SDL_CONTROLLER_BUTTON_B, {}, 0, Keys{kScanEscape}},
      {"Back", SDL_CONTROLLER_BUTTON_BACK, {}, 0, Keys{kScanEscape}},
      {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, {}, 0, Keys{kScanUp}},
      {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, {}, 0, Keys{kScanDown}},
      {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {}, 0, Keys{kScanLeft}},
      {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {}, 0, Keys{kScanRight}},
      {"west (X)", SDL_CONTROLLER_BUTTON_X, {}, 0, Keys{}},
      {"north (Y)", SDL_CONTROLLER_BUTTON_Y, {}, 0, Keys{}},
      {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}, 0, Keys{}},
      {"guide", SDL_CONTROLLER_BUTTON_GUIDE, {}, 0, Keys{}},
      {"left stick left", {}, SDL_CONTROLLER_AXIS_LEFTX, kFullBack, Keys{kScanLeft}},
      {"left stick right", {}, SDL_CONTROLLER_AXIS_LEFTX, kFull, Keys{kScanRight}},
      {"left stick up", {}, SDL_CONTROLLER_AXIS_LEFTY, kFullBack, Keys{kScanUp}},
      {"left stick down", {}, SDL_CONTROLLER_AXIS_LEFTY, kFull, Keys{kScanDown}},
      {"right stick right", {}, SDL_CONTROLLER_AXIS_RIGHTX, kFull, Keys{}},
      {"right stick down", {}, SDL_CONTROLLER_AXIS_RIGHTY, kFull, Keys{}},
      {"left trigger", {}, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kFull, Keys{}},
  };
  Start();
  VirtualPad pad;
  ASSERT_EQ(NextFrameKeys(), Keys{});  // the kit opens the pad
  // All rows share one pad, so each must end with its control at rest, or its key would show up in
  // the next row's list.
  for (const PadInput& input : inputs) {
    if (input.button) {
      pad.Button(*input.button, true);
    } else {
      pad.Axis(input.axis, input.value);
    }
    EXPECT_EQ(NextFrameKeys(), input.keys) << input.name << " held";
    // The second frame has no new event, so it tells a held key from a press that reads as down
    // for one frame only.
    EXPECT_EQ(NextFrameKeys(), input.keys) << input.name << " still held";
    if (input.button) {
      pad.Button(*input.button, false);
    } else {
      pad.Axis(input.axis, 0);
    }
    EXPECT_EQ(NextFrameKeys(), Keys{}) << input.name << " let go";
  }
}

TEST_F(PadTest, AKeyAndAButtonForTheSameCodeAreOneKeyWithOneTapLatch) {
  using Keys = std::vector<int>;
  Start();
  VirtualPad pad;
  ASSERT_EQ(NextFrameKeys(), Keys{});
  kit::PushKeyEvent(kScanReturn, true);
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(NextFrameKeys(), Keys{kScanReturn});
  kit::PushKeyEvent(kScanReturn, false);
  EXPECT_EQ(NextFrameKeys(), Keys{kScanReturn}) << "the button still holds Enter";
  pad.Button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(NextFrameKeys(), Keys{});

  // A press and release between two frames reads as down once.
  pad.Button(SDL_CONTROLLER_BUTTON_B, true);
  // Lets SDL notice the press before the release. A virtual pad set down and up again between two
  // pumps would show no change, and no event would reach the kit.
  SDL_PumpEvents();
  pad.Button(SDL_CONTROLLER_BUTTON_B, false);
  EXPECT_EQ(NextFrameKeys(), Keys{kScanEscape});
  // Asking again within the same frame gives the same answer; only the next ProcessMessage ends
  // the tap.
  EXPECT_EQ(CheckHitKey(kScanEscape), 1);
  EXPECT_EQ(NextFrameKeys(), Keys{});
}

TEST_F(PadTest, APadPluggedInMidGamePlaysAtOnceAndOnePulledOutLetsGo) {
  using Keys = std::vector<int>;
  Start();
  ASSERT_EQ(NextFrameKeys(), Keys{});
  // Held in an optional so that the pad can be destroyed, and so unplugged, in the middle of the
  // test while the second one plays on.
  std::optional<VirtualPad> first(std::in_place);
  VirtualPad second;
  // The frame in which the kit opens both new pads; the presses come after it.
  ASSERT_EQ(NextFrameKeys(), Keys{});
  first->Button(SDL_CONTROLLER_BUTTON_A, true);
  first->Axis(SDL_CONTROLLER_AXIS_LEFTX, kFull);
  second.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(NextFrameKeys(), (Keys{kScanReturn, kScanRight}));
  first.reset();  // pulled out with A and the stick held
  EXPECT_EQ(NextFrameKeys(), Keys{kScanRight}) << "the second pad still holds Right";
  EXPECT_EQ(CheckHitKey(kScanReturn), 0);
  second.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  second.Button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(NextFrameKeys(), Keys{kScanEscape});
  // Unplugged with B still held: no release of the button is ever sent, so the kit must let go of
  // Escape because the device has gone.
  second.Unplug();
  EXPECT_EQ(NextFrameKeys(), Keys{});

  // A pad plugged in again plays from its first press.
  VirtualPad again;
  ASSERT_EQ(NextFrameKeys(), Keys{});
  again.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(NextFrameKeys(), Keys{kScanLeft});
}

// A window that loses the keyboard lets go of its keys, whose releases it
// would never see; a pad's releases it does see, so its buttons stay held.
TEST_F(PadTest, LosingTheKeyboardKeepsWhatThePadHolds) {
  using Keys = std::vector<int>;
  Start();
  VirtualPad pad;
  ASSERT_EQ(NextFrameKeys(), Keys{});
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  kit::PushKeyEvent(kScanRight, true);
  EXPECT_EQ(NextFrameKeys(), (Keys{kScanLeft, kScanRight}));
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  lost.window.windowID = SDL_GetWindowID(kit::sdl::Window());
  SDL_PushEvent(&lost);
  // Focus comes back before the next frame, with no new press of Right. Right must therefore stay
  // up, although the window has the keyboard again when the keys are read.
  SDL_Event gained = lost;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&gained);
  EXPECT_EQ(NextFrameKeys(), Keys{kScanLeft});
}

}  // namespace
