// The window's messages, keys and pads: the Win32 host's window procedure,
// PumpEvents, Active, WaitForEvents and SendKey.
//
// Key messages go into the core's keyboard by DirectInput scan code, looked
// up in the key table by the scan code and extended bit the message carries;
// the system keys' messages (Alt held, F10) the same way. Losing the
// keyboard lets every key go. F11 and Alt+Enter also switch between the
// window and full screen, and reach the game as keys too. Alt and F10 never
// start the menu loop (it would hold the game still until another key
// came); Alt+F4 still closes the window.
#include <windows.h>

#include "platform/core/host.h"
#include "platform/core/input/key_table.h"
#include "platform/game_kit.h"
#include "platform/win32/host_state.h"

namespace kit::win32 {
namespace {

// What a key message's lParam says, bit by bit.
constexpr int kScanCodeShift = 16;
constexpr LPARAM kScanCodeMask = 0xFF;
constexpr LPARAM kExtendedBit = LPARAM{1} << 24;
constexpr LPARAM kAltDownBit = LPARAM{1} << 29;
constexpr LPARAM kWasDownBit = LPARAM{1} << 30;
constexpr LPARAM kReleasedBits = LPARAM{3} << 30;  // previous state down, transition up

// Where the window procedure puts keys: the keyboard of the pump that
// dispatches the message. Messages dispatched elsewhere (while the window
// opens or closes) carry no key that matters.
Keyboard* pumpedKeyboard = nullptr;

int DirectInputOf(LPARAM lParam) {
  return DirectInputOfWindowsScan(static_cast<int>(lParam >> kScanCodeShift & kScanCodeMask),
                                  (lParam & kExtendedBit) != 0);
}

void KeyDown(HostSession& host, LPARAM lParam) {
  if ((lParam & kWasDownBit) != 0) {
    return;  // the keyboard's own repeat
  }
  const int code = DirectInputOf(lParam);
  if (pumpedKeyboard != nullptr) {
    pumpedKeyboard->Press(code);
  }
  if (TogglesFullScreen(code, (lParam & kAltDownBit) != 0)) {
    ToggleFullScreen(host);
  }
}

void KeyUp(LPARAM lParam) {
  if (pumpedKeyboard != nullptr) {
    pumpedKeyboard->Release(DirectInputOf(lParam));
  }
}

// Keeps the client's size in pixels when the window moves to a monitor of
// another scale: only the frame around it changes.
void KeepClientSize(HWND window, UINT dpi, const RECT& suggested) {
  RECT client{};
  GetClientRect(window, &client);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
  AdjustWindowRectExForDpi(&client, style, FALSE, exStyle, dpi);
  SetWindowPos(window, nullptr, suggested.left, suggested.top, client.right - client.left,
               client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Handle(HostSession& host, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      host.closed = true;  // Close destroys the window, after the game's last frame
      return 0;
    case WM_SETFOCUS:
      host.focused = true;
      return 0;
    case WM_KILLFOCUS:
      host.focused = false;
      // Keys released while another window has the keyboard are never seen.
      // A pad's are, so what a pad holds stays held.
      if (pumpedKeyboard != nullptr) {
        pumpedKeyboard->ReleaseAll();
      }
      return 0;
    case WM_SIZE:
      host.minimised = wParam == SIZE_MINIMIZED;
      if (!host.minimised) {
        host.clientWidthPx = LOWORD(lParam);
        host.clientHeightPx = HIWORD(lParam);
        host.showWhole = true;  // the bars and the scaled picture are drawn anew
      }
      return 0;
    case WM_GETMINMAXINFO: {
      // Smaller, the window would cut the picture off.
      RECT frame{0, 0, kPictureWidthPx, kPictureHeightPx};
      AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)),
                               GetDpiForWindow(window));
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
      return 0;
    }
    case WM_DPICHANGED:
      KeepClientSize(window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DISPLAYCHANGE:  // a monitor's new size, or one gone or come
      FollowTheScreen(host);
      break;
    case WM_ERASEBKGND:
      return 1;  // the picture covers every pixel
    case WM_PAINT: {
      // Between frames (a window uncovered, or resized while the game waits)
      // the last picture shown is still in the canvas: it is sent whole.
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      Present(host, std::span(&kWholePicture, 1));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      KeyDown(host, lParam);
      break;  // on to DefWindowProc, for Alt+F4
    case WM_KEYUP:
    case WM_SYSKEYUP:
      KeyUp(lParam);
      break;
    case WM_SYSCHAR:
      return 0;  // no Alt+letter menu, and no beep for an Alt+key it does not know
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU) {
        return 0;  // Alt or F10 released: no menu loop
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Dispatch(HostSession& host, Keyboard& keyboard) {
  pumpedKeyboard = &keyboard;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      host.closed = true;
    } else {
      DispatchMessageW(&message);  // no TranslateMessage: the game reads keys, not text
    }
  }
  pumpedKeyboard = nullptr;
}

}  // namespace

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::optional<HostSession>& host = TheHost();
  if (!host) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return Handle(*host, window, message, wParam, lParam);
}

}  // namespace kit::win32

namespace kit::host {

bool PumpEvents(Keyboard& keyboard) {
  win32::HostSession& host = *win32::TheHost();
  win32::Dispatch(host, keyboard);
  host.pads.Poll(keyboard, GetTickCount64());
  return !host.closed;
}

bool Active() {
  const win32::HostSession& host = *win32::TheHost();
  return host.focused && !host.minimised;
}

// XInput has no events: with a pad plugged in the wait ends at least every
// kInactiveWakeMs, and otherwise every kMostUnwatchedMs to look for one.
// The pads are not read while the window is inactive: the game is not
// playing then, and the first frame after reads what they hold by then.
bool WaitForEvents(Keyboard& keyboard) {
  win32::HostSession& host = *win32::TheHost();
  const DWORD mostMs = host.pads.AnyPlugged() ? kInactiveWakeMs : kMostUnwatchedMs;
  MsgWaitForMultipleObjectsEx(0, nullptr, mostMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  win32::Dispatch(host, keyboard);
  if (Active()) {
    host.pads.Poll(keyboard, GetTickCount64());
  }
  return !host.closed;
}

bool InputWakesTheWait() {
  return !win32::TheHost()->pads.AnyPlugged();
}

// Posted as the keyboard's driver would deliver it, so it takes the same
// way through the window procedure as a key pressed by the player.
bool SendKey(int scanCode, bool down) {
  const int windowsScan = WindowsScanOf(scanCode);
  if (windowsScan == 0) {
    return false;
  }
  const bool extended = (windowsScan & 0xE000) == 0xE000;
  const UINT virtualKey = MapVirtualKeyW(static_cast<UINT>(windowsScan), MAPVK_VSC_TO_VK_EX);
  LPARAM lParam = 1 | static_cast<LPARAM>(windowsScan & 0xFF) << win32::kScanCodeShift;
  if (extended) {
    lParam |= win32::kExtendedBit;
  }
  if (!down) {
    lParam |= win32::kReleasedBits;
  }
  return PostMessageW(win32::TheHost()->window.handle, down ? WM_KEYDOWN : WM_KEYUP, virtualKey,
                      lParam) != 0;
}

}  // namespace kit::host
