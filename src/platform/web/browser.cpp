// The browser side of the web kit, written in JavaScript within the C++ by
// EM_JS. The page's state lives in Module.kit; a page embeds the game by
// giving Module.canvas and Module.showMessage.
#include "platform/web/browser.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, kit_browser_start, (), {
  if (Module.kit) {
    return 1;  // started by an earlier session of this page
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
    wakeOnActive: null,
    shownFrames: {},
    locked: false
  };
  Module.shownFrames = kit.shownFrames;
  const active = () => document.visibilityState === "visible" && document.hasFocus();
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
  };
  const onActivity = () => {
    if (!active()) {
      // Keys let go while another window has the keyboard are never seen.
      kit.events.push(0);
    } else if (kit.wakeOnActive) {
      const wake = kit.wakeOnActive;
      kit.wakeOnActive = null;
      wake();
    }
  };
  kit.active = active;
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

EM_ASYNC_JS(int, kit_browser_take_instance_lock, (), {
  // Only a secure context (https, or this machine) has the lock; elsewhere
  // a second tab cannot be told apart and plays too.
  const kit = Module.kit;
  if (!navigator.locks || kit.locked) {
    return 1;
  }
  return await new Promise((resolve) => {
    navigator.locks.request("minigame", {ifAvailable: true}, (lock) => {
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

EM_JS(void, kit_browser_show, (const std::uint8_t* rgba, int width, int height), {
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.kit.context.putImageData(new ImageData(pixels, width, height), 0, 0);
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

EM_ASYNC_JS(void, kit_browser_wait_until_active, (), {
  const kit = Module.kit;
  if (!kit.active()) {
    await new Promise((resolve) => { kit.wakeOnActive = resolve; });
  }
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

bool Start(std::span<const std::pair<std::string_view, int>> keys, std::span<const int> gameKeys) {
  if (kit_browser_start() == 0) {
    return false;
  }
  for (const auto& [name, code] : keys) {
    bool gameKey = false;
    for (int key : gameKeys) {
      gameKey = gameKey || key == code;
    }
    kit_browser_add_key(name.data(), Length(name), code, gameKey ? 1 : 0);
  }
  return true;
}

bool TakeInstanceLock() {
  return kit_browser_take_instance_lock() != 0;
}

void Say(std::string_view line) {
  kit_browser_say(line.data(), Length(line));
}

void Show(const std::uint8_t* rgba, int width, int height) {
  kit_browser_show(rgba, width, height);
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

void WaitUntilActive() {
  kit_browser_wait_until_active();
}

int NextKeyEvent() {
  return kit_browser_next_key_event();
}

void DispatchKey(std::string_view keyCode, bool down) {
  kit_browser_dispatch_key(keyCode.data(), Length(keyCode), down ? 1 : 0);
}

void KeepShownFrame(std::string_view name) {
  kit_browser_keep_shown_frame(name.data(), Length(name));
}

}  // namespace kit::browser
