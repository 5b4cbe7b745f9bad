// Opening and closing the window: the Win32 host's Open, Close, Say and
// Note.
//
// Open takes the instance lock first (a second start opens nothing and
// shows the player the running game instead), then makes the pacing timer,
// the window class and a window whose client area is 640 x 480 of the
// monitor's own pixels, which the manifest's per-monitor DPI awareness keeps
// Windows from scaling. A failure says what failed in one message box.
#include <windows.h>

#include <string>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/core/host_session.h"
#include "platform/win32/host_state.h"

namespace kit::win32 {
namespace {

// The icon in the program's resources (minigame.rc).
constexpr int kIconResource = 1;
// Not in every SDK's headers yet: a timer as fine as the counter (Windows 10,
// version 1803 on).
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

std::string LastError() {
  return "Windows error " + std::to_string(GetLastError());
}

std::wstring Wide(std::string_view utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// Where the timer cannot be fine by itself, the system's timer resolution
// is raised to a millisecond while the game runs.
bool MakeTimer(HostSession& host) {
  host.timer.handle =
      CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (host.timer.handle == nullptr) {
    host.timer.handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    host.timer.raisedResolution =
        host.timer.handle != nullptr && timeBeginPeriod(1) == TIMERR_NOERROR;
  }
  return host.timer.handle != nullptr;
}

bool RegisterWindowClass(HostSession& host, HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;  // one DC for the window's life, drawn in every frame
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) {
    return false;
  }
  host.windowClass.instance = instance;
  return true;
}

// The window is made hidden, given the frame that leaves a 640 x 480 client
// at the DPI of the monitor it is on, and shown.
bool CreateGameWindow(HostSession& host, HINSTANCE instance, bool windowed,
                      const std::string& lockName) {
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
  host.window.handle =
      CreateWindowExW(0, kWindowClass, kWindowTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                      kPictureWidthPx, kPictureHeightPx, nullptr, nullptr, instance, nullptr);
  HWND window = host.window.handle;
  if (window == nullptr) {
    return false;
  }
  // Any non-null value marks it.
  host.window.lockProperty = InstanceLock::WindowProperty(lockName);
  if (SetPropW(window, host.window.lockProperty.c_str(), window) == FALSE) {
    host.window.lockProperty.clear();
    return false;
  }
  RECT frame{0, 0, kPictureWidthPx, kPictureHeightPx};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, GetDpiForWindow(window));
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  host.dc = GetDC(window);
  if (host.dc == nullptr) {
    return false;
  }
  if (!windowed) {
    ToggleFullScreen(host);
  }
  // The way the program was started may ask for it minimised or maximised.
  ShowWindow(window, SW_SHOWDEFAULT);
  return true;
}

host::Opened Start(const host::OpenOptions& options, HostSession& host) {
  const std::string& lockName = options.instanceLockName;
  switch (host.lock.Acquire(lockName)) {
    case InstanceLock::Result::Acquired:
      break;
    case InstanceLock::Result::HeldElsewhere:
      BringRunningGameForward(lockName);
      return host::Opened::AlreadyRunning;
    case InstanceLock::Result::Failed:
      ReportFailure("cannot take the one-instance lock " + lockName + " (" + LastError() + ")");
      return host::Opened::Failed;
  }
  if (!MakeTimer(host)) {
    ReportFailure("cannot make a timer to pace the frames (" + LastError() + ")");
    return host::Opened::Failed;
  }
  host.pictureBuffer.assign(static_cast<std::size_t>(kPictureWidthPx) * kPictureHeightPx,
                            kArgbWords.Pixel(0, 0, 0));
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(host, instance)) {
    ReportFailure("cannot register the window's class (" + LastError() + ")");
    return host::Opened::Failed;
  }
  if (!CreateGameWindow(host, instance, options.windowed, lockName)) {
    ReportFailure("cannot open a window (" + LastError() + ")");
    return host::Opened::Failed;
  }
  return host::Opened::Yes;
}

}  // namespace

std::optional<HostSession>& TheHost() {
  return TheSession<HostSession>();
}

bool WriteToStandardError(std::string_view line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::string withEnd = std::string(line) + "\n";
  DWORD written = 0;
  return WriteFile(error, withEnd.data(), static_cast<DWORD>(withEnd.size()), &written, nullptr) !=
         0;
}

}  // namespace kit::win32

namespace kit::host {

Opened Open(const OpenOptions& options) {
  return OpenSession<win32::HostSession>(
      [&options](win32::HostSession& host) { return win32::Start(options, host); });
}

// The window goes first, while the session is whole: destroying it sends
// messages to the window procedure.
void Close() {
  std::optional<win32::HostSession>& host = win32::TheHost();
  host->window.Destroy();
  host.reset();
}

void Say(std::string_view line) {
  std::optional<win32::HostSession>& host = win32::TheHost();
  HWND owner = host ? host->window.handle : nullptr;
  MessageBoxW(owner, win32::Wide(line).c_str(), win32::kWindowTitle, MB_OK | MB_ICONERROR);
}

// A notice never stops the game with a box: it goes on standard error where
// there is one, and to a debugger's output, where one listens, either way.
void Note(std::string_view line) {
  win32::WriteToStandardError(line);
  OutputDebugStringW((win32::Wide(line) + L"\n").c_str());
}

}  // namespace kit::host
