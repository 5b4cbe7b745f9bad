// Window events and the keyboard: ProcessMessage, GetHitKeyStateAll and
// CheckHitKey.
//
// ProcessMessage runs first in every frame. It drains SDL's queue into the
// session: key events into the keyboard (by DirectInput scan code, with the
// tap latch of platform/common/keyboard.h), game pad events into the same
// keyboard (see gamepad.h), window events into the window's activity, and a
// close or quit into the end of the run. F11 and Alt+Enter also switch
// between the window and full screen (see full_screen.h), and a later
// launch of the game brings the window to the front (see instance_lock.h).
// While the window is inactive it waits for events instead of returning, so
// the game stands still; the wait wakes now and then by itself, so a stop
// request that SDL noticed between two events is never left waiting for the
// next one, nor a later launch for its answer.
#include <SDL.h>

#include "platform/kit.h"
#include "platform/sdl/full_screen.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/state.h"

namespace kit {
namespace {

// How long an inactive wait sleeps at most before it looks again for a stop
// request that came without an event.
constexpr int kInactiveWakeMs = 100;

bool TogglesFullScreen(const SDL_Keysym& key) {
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  return key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

void HandleWindowEvent(Session& session, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      session.closed = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      session.focused = false;
      // Keys released while another window has the keyboard are never seen;
      // a pad's releases are, so what a pad holds stays held.
      session.keyboard.ReleaseAll();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      session.focused = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      session.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      session.minimised = false;
      break;
    default:
      break;
  }
}

void HandleEvent(Session& session, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // also SDL's answer to SIGINT and SIGTERM
      session.closed = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(session, event.window);
      break;
    case SDL_KEYDOWN:
      if (event.key.repeat == 0) {
        // The keys that switch are keys like any other for the game too.
        session.keyboard.Press(DirectInputCode(event.key.keysym.scancode));
        if (TogglesFullScreen(event.key.keysym)) {
          ToggleFullScreen(session.window.get(), session.fullScreen);
        }
      }
      break;
    case SDL_KEYUP:
      session.keyboard.Release(DirectInputCode(event.key.keysym.scancode));
      break;
    default:
      session.pads.Handle(event, session.keyboard);
      break;
  }
}

bool Active(const Session& session) {
  return session.focused && !session.minimised;
}

// Another launch of the game stands for the player asking for this one: its
// window comes back if it was minimised, and comes to the front with a
// request for the focus (which a window manager grants).
void AnswerLaunches(Session& session) {
  if (session.lock.AnswerRequests()) {
    SDL_ShowWindow(session.window.get());
    SDL_RaiseWindow(session.window.get());
  }
}

}  // namespace
}  // namespace kit

int ProcessMessage() {
  kit::Session* session = kit::Current();
  if (session == nullptr || session->closed) {
    return -1;
  }
  if (const auto& hook = kit::TheState().config.hooks.beforeEvents) {
    hook(session->framesBegun);
  }
  ++session->framesBegun;
  SDL_Event event;
  kit::AnswerLaunches(*session);
  while (SDL_PollEvent(&event) != 0) {
    kit::HandleEvent(*session, event);
  }
  while (!session->closed && !kit::Active(*session)) {
    kit::AnswerLaunches(*session);
    if (SDL_WaitEventTimeout(&event, kit::kInactiveWakeMs) != 0) {
      kit::HandleEvent(*session, event);
    }
  }
  return session->closed ? -1 : 0;
}

int GetHitKeyStateAll(char* keys) {
  kit::Session* session = kit::Current();
  if (session == nullptr || keys == nullptr) {
    return -1;
  }
  session->keyboard.TakeSnapshot(keys);
  return 0;
}

int CheckHitKey(int scanCode) {
  const kit::Session* session = kit::Current();
  return session != nullptr && session->keyboard.IsDown(scanCode) ? 1 : 0;
}
