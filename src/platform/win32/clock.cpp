// The Win32 host's clock: the performance counter, and sleeping until a
// tick on a high-resolution waitable timer, never waking early.
//
// The display's refresh is never the clock here: GDI has no present that
// waits for it, so the core's frame pacer holds the 60 frames a second and
// SleepUntil only has to be exact.
#include <windows.h>

#include "platform/core/host.h"
#include "platform/core/pace/ticks.h"
#include "platform/win32/host_state.h"

namespace kit::host {
namespace {

// A waitable timer's due times are in units of 100 ns.
constexpr std::uint64_t kTimerUnitsPerSecond = 10'000'000;

std::uint64_t Frequency() {
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);  // never fails from Windows XP on
    return static_cast<std::uint64_t>(value.QuadPart);
  }();
  return frequency;
}

}  // namespace

std::uint64_t TicksPerSecond() {
  return Frequency();
}

std::uint64_t Now() {
  LARGE_INTEGER value{};
  QueryPerformanceCounter(&value);
  return static_cast<std::uint64_t>(value.QuadPart);
}

// The timer counts on another clock than the counter, so a wait may end a
// little before the tick by the counter's reckoning: then it waits again
// for what is left, rounded up.
//
// The wait is a message wait that no message ends: the thread counts as
// idle meanwhile, which is when Wine hands the window's new picture to the
// display, so a frame is seen as soon as it is shown there too.
void SleepUntil(std::uint64_t tick) {
  HANDLE timer = win32::TheHost()->timer.handle;
  for (std::uint64_t now = Now(); now < tick; now = Now()) {
    const std::uint64_t left = tick - now;
    const std::uint64_t units = ConvertTicks(left, Frequency(), kTimerUnitsPerSecond, Rounding::Up);
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(units);  // negative: relative to now
    if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      Sleep(static_cast<DWORD>(units / (kTimerUnitsPerSecond / 1000) + 1));
      continue;
    }
    MsgWaitForMultipleObjects(1, &timer, FALSE, INFINITE, 0);
  }
}

void LetWaitingWorkRun() {}

bool VsyncIsTheClock() {
  return false;
}

}  // namespace kit::host
