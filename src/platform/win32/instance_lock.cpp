// The instance lock (see instance_lock.h) and what a second start does: it
// shows the player the game that is already running, and ends.
#include "platform/win32/instance_lock.h"

#include <cwchar>

#include "platform/win32/host_state.h"

namespace kit::win32 {

InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  Release();
  const std::string local = "Local\\" + name;
  // Not owned: only its existence counts, and the handle keeps it alive.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, local.c_str());
  if (mutex == nullptr) {
    return Result::Failed;  // ERROR_INVALID_HANDLE: the name is another kind of object's
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Result::HeldElsewhere;
  }
  mutex_ = mutex;
  return Result::Acquired;
}

void InstanceLock::Release() {
  if (mutex_ != nullptr) {
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
}

std::wstring InstanceLock::WindowProperty(const std::string& name) {
  // Lock names are the app's id or a tool's: ASCII.
  return L"" MINIGAME_APP_ID ".lock:" + std::wstring(name.begin(), name.end());
}

namespace {

struct Search {
  const std::wstring* property;
  HWND found = nullptr;
};

BOOL CALLBACK MatchLocksWindow(HWND window, LPARAM lParam) {
  auto& search = *reinterpret_cast<Search*>(lParam);
  wchar_t className[64] = {};
  if (GetClassNameW(window, className, 64) != 0 && std::wcscmp(className, kWindowClass) == 0 &&
      GetPropW(window, search.property->c_str()) != nullptr) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void BringRunningGameForward(const std::string& lockName) {
  const std::wstring property = InstanceLock::WindowProperty(lockName);
  Search search{&property};
  EnumWindows(MatchLocksWindow, reinterpret_cast<LPARAM>(&search));
  HWND running = search.found;
  if (running == nullptr) {
    return;
  }
  if (IsIconic(running)) {
    ShowWindow(running, SW_RESTORE);
  }
  // A process the player just started may give the foreground away.
  SetForegroundWindow(running);
}

}  // namespace kit::win32
