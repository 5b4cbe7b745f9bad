// The Win32 host's state: the window that Open opens and Close closes, the
// picture's memory and how it is shown, the pads and the pacing timer.
//
// The picture is drawn in 640 x 480 pixels of plain memory, a top-down DIB
// (0xAARRGGBB words). Where the window's client area is exactly that size it
// is copied to the window as it is; in any other size it is first scaled
// into a second buffer of the client's size (by the kit's ScaleInto, the
// same rule and so the same pixels as every other platform), which is then
// copied. GDI never stretches anything.
//
// Members are declared in the order they are acquired, so destroying the
// session releases them in the reverse order: the window before its class,
// the instance lock last.
#pragma once

#include <windows.h>
// clang-format off
#include <mmsystem.h>
// clang-format on

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/draw/picture.h"
#include "platform/win32/gamepad.h"
#include "platform/win32/instance_lock.h"

namespace kit::win32 {

inline constexpr wchar_t kWindowTitle[] = L"DxLib";
// The window class, which the desktop matches to the game: the
// application's id.
inline constexpr wchar_t kWindowClass[] = L"" MINIGAME_APP_ID;

// A Win32 object closed when its owner goes.
struct WindowClass {
  HINSTANCE instance = nullptr;  // set once the class is registered
  WindowClass() = default;
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  ~WindowClass() {
    if (instance != nullptr) {
      UnregisterClassW(kWindowClass, instance);
    }
  }
};
struct OwnedWindow {
  HWND handle = nullptr;
  std::wstring lockProperty;  // set on the window while it lives (see instance_lock.h)
  OwnedWindow() = default;
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
  ~OwnedWindow() { Destroy(); }
  void Destroy() {
    if (handle != nullptr) {
      // Windows asks that a window's properties go before it does.
      if (!lockProperty.empty()) {
        RemovePropW(handle, lockProperty.c_str());
      }
      DestroyWindow(handle);
      handle = nullptr;
    }
  }
};
struct PacingTimer {
  HANDLE handle = nullptr;
  bool raisedResolution = false;  // timeBeginPeriod(1) stands in for a fine timer
  PacingTimer() = default;
  PacingTimer(const PacingTimer&) = delete;
  PacingTimer& operator=(const PacingTimer&) = delete;
  ~PacingTimer() {
    if (raisedResolution) {
      timeEndPeriod(1);
    }
    if (handle != nullptr) {
      CloseHandle(handle);
    }
  }
};

// The window's place and style before it went full screen, to return to.
struct WindowedPlacement {
  WINDOWPLACEMENT placement{};  // its length is set before it is filled
  LONG style = 0;
};

struct HostSession {
  InstanceLock lock;
  PacingTimer timer;  // the pacing's sleep
  Gamepads pads;
  WindowClass windowClass;
  OwnedWindow window;
  HDC dc = nullptr;  // the window's own (CS_OWNDC), valid while it lives

  std::vector<std::uint32_t> pictureBuffer;  // the canvas, 640 x 480
  std::vector<std::uint32_t> scaledBuffer;   // the picture at the client's size
  int clientWidthPx = kPictureWidthPx;
  int clientHeightPx = kPictureHeightPx;
  bool showWhole = true;  // see host.h's MustShowWhole

  bool closed = false;
  bool focused = false;  // until Windows says the window has the keyboard
  bool minimised = false;
  std::optional<WindowedPlacement> fullScreenFrom;  // set while full screen
};

// The open session (see host_session.h).
std::optional<HostSession>& TheHost();

// The window's messages (events.cpp).
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Switches between the window and borderless full screen on the window's
// monitor (full_screen.cpp).
void ToggleFullScreen(HostSession& host);
// In full screen, covers the window's monitor again after a change of the
// displays (full_screen.cpp).
void FollowTheScreen(HostSession& host);

// Copies the damage of the picture to the window at the client's size
// (show.cpp); false when GDI refused.
bool Present(HostSession& host, std::span<const PixelRect> damage);

// Writes a line and its end on standard error, where the program was
// started with one (from a console, by a script); false where it was not,
// as a shortcut starts it (window.cpp).
bool WriteToStandardError(std::string_view line);

}  // namespace kit::win32
