// The instance lock (see instance_lock.h) and what a second start does: it
// shows the player the game that is already running, and ends.
#include "platform/win32/instance_lock.h"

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

void BringRunningGameForward() {
  HWND running = FindWindowW(kWindowClass, nullptr);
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
