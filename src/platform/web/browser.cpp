// The browser side of the web host, written in JavaScript within the C++ by
// EM_JS. The page's state lives in Module.kit and outlasts a session; a
// page embeds the game by giving Module.canvas and Module.showMessage.
#include "platform/web/browser.h"

#include <emscripten.h>

#include "platform/core/picture.h"

// clang-format off
EM_JS(int, kit_browser_start, (), {
  if (Module.kit) {
    Module.kit.events.length = 0;  // started by an earlier session of this page
    return 1;
  }
  const canvas = Module.canvas;
  const context = canvas && canvas.getContext && canvas.getContext("2d");
  if (!context) {
    return 0;
  }
  const kit = Module.kit = {
    context: context,
    scanCodes: new Map(),  // KeyboardEvent.code -> scan code
    gameKeys: new Set(),   // the keys whose browser action is prevented
    events: [],
    wake: null,            // ends a WaitForEvent
    shownFrames: {},
    locked: false
  };
  Module.shownFrames = kit.shownFrames;
  const active = () => document.visibilityState === "visible" && document.hasFocus();
  const wake = () => {
    if (kit.wake) {
      const resolve = kit.wake;
      kit.wake = null;
      resolve();
    }
  };
  const onKey = (event) => {
    const code = kit.scanCodes.get(event.code);
    if (code === undefined) {
      return;
    }
    if (kit.gameKeys.has(code)) {
      event.preventDefault();
    }
    if (event.type === "keyup") {
      kit.events.push(-code);
    } else if (!event.repeat) {
      kit.events.push(code);
    }
    wake();
  };
  const onActivity = () => {
    if (!active()) {
      // Keys let go while another window has the keyboard are never seen.
      kit.events.push(0);
    }
    wake();
  };
  kit.active = active;
  kit.wakeUp = wake;
  window.addEventListener("keydown", onKey);
  window.addEventListener("keyup", onKey);
  window.addEventListener("blur", onActivity);
  window.addEventListener("focus", onActivity);
  document.addEventListener("visibilitychange", onActivity);
  return 1;
});

EM_JS(void, kit_browser_add_key, (const char* name, int length, int code, int gameKey), {
  const kit = Module.kit;
  kit.scanCodes.set(UTF8ToString(name, length), code);
  if (gameKey) {
    kit.gameKeys.add(code);
  }
});

EM_ASYNC_JS(int, kit_browser_take_instance_lock, (const char* name, int length), {
  // Only a secure context (https, or this machine) has the lock; elsewhere
  // a second tab cannot be told apart and plays too.
  const kit = Module.kit;
  if (!navigator.locks || kit.locked) {
    return 1;
  }
  const lockName = UTF8ToString(name, length);
  return await new Promise((resolve) => {
    navigator.locks.request(lockName, {ifAvailable: true}, (lock) => {
      kit.locked = lock !== null;
      resolve(lock ? 1 : 0);
      // Held until the page goes away.
      return lock ? new Promise(() => {}) : undefined;
    });
  });
});

EM_JS(void, kit_browser_say, (const char* line, int length), {
  const text = UTF8ToString(line, length);
  if (Module.showMessage) {
    Module.showMessage(text);
  } else {
    console.error(text);
  }
});

EM_JS(void, kit_browser_show, (const std::uint32_t* rgba, int width, int height), {
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.kit.context.putImageData(new ImageData(pixels, width, height), 0, 0);
});

EM_JS(double, kit_browser_now_ms, (), {
  return performance.now();
});

EM_ASYNC_JS(double, kit_browser_wait_for_animation_frame, (double dueMs), {
  return await new Promise((resolve) => {
    const step = (start) => {
      if (start >= dueMs) {
        resolve(start);
      } else {
        requestAnimationFrame(step);
      }
    };
    requestAnimationFrame(step);
  });
});

EM_ASYNC_JS(void, kit_browser_yield, (), {
  // A message runs as soon as the browser is free, unlike a timer, which
  // browsers hold back to 4 ms when it is set again and again.
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
});

EM_JS(int, kit_browser_active, (), {
  return Module.kit.active() ? 1 : 0;
});

EM_ASYNC_JS(void, kit_browser_wait_for_event, (int timeoutMs), {
  const kit = Module.kit;
  if (kit.events.length > 0 || kit.active()) {
    return;
  }
  await new Promise((resolve) => {
    const timer = setTimeout(() => kit.wakeUp(), timeoutMs);
    kit.wake = () => {
      clearTimeout(timer);
      resolve();
    };
  });
});

EM_JS(int, kit_browser_next_key_event, (), {
  const events = Module.kit.events;
  return events.length > 0 ? events.shift() : 0x7FFFFFFF;
});

EM_JS(void, kit_browser_dispatch_key, (const char* name, int length, int down), {
  const code = UTF8ToString(name, length);
  window.dispatchEvent(new KeyboardEvent(down ? "keydown" : "keyup", {code: code, cancelable: true}));
});

EM_JS(void, kit_browser_keep_shown_frame, (const char* name, int length), {
  const kit = Module.kit;
  const canvas = kit.context.canvas;
  kit.shownFrames[UTF8ToString(name, length)] =
      kit.context.getImageData(0, 0, canvas.width, canvas.height).data;
});
// clang-format on

namespace kit::browser {
namespace {

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace

bool Start() {
  return kit_browser_start() != 0;
}

void AddKey(std::string_view webCode, int scanCode, bool gameKey) {
  kit_browser_add_key(webCode.data(), Length(webCode), scanCode, gameKey ? 1 : 0);
}

bool TakeInstanceLock(std::string_view name) {
  return kit_browser_take_instance_lock(name.data(), Length(name)) != 0;
}

void Say(std::string_view line) {
  kit_browser_say(line.data(), Length(line));
}

void Show(const std::uint32_t* rgba) {
  kit_browser_show(rgba, kPictureWidthPx, kPictureHeightPx);
}

double NowMs() {
  return kit_browser_now_ms();
}

double WaitForAnimationFrame(double dueMs) {
  return kit_browser_wait_for_animation_frame(dueMs);
}

void Yield() {
  kit_browser_yield();
}

bool Active() {
  return kit_browser_active() != 0;
}

void WaitForEvent(int timeoutMs) {
  kit_browser_wait_for_event(timeoutMs);
}

int NextKeyEvent() {
  return kit_browser_next_key_event();
}

void DispatchKey(std::string_view webCode, bool down) {
  kit_browser_dispatch_key(webCode.data(), Length(webCode), down ? 1 : 0);
}

void KeepShownFrame(std::string_view name) {
  kit_browser_keep_shown_frame(name.data(), Length(name));
}

}  // namespace kit::browser
