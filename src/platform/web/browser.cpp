// The browser side of the web host, written in JavaScript within the C++ by
// EM_JS. The page's state lives in Module.kit and outlasts a session; a
// page embeds the game by giving Module.canvas and Module.showMessage, and
// may give Module.onStarted, called once the first frame is shown, and
// Module.onFrame, called as each frame is shown with the number of
// rectangles of it put on the canvas (none when nothing changed).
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
  // Events are [kind, device, input, scan code], as browser.h's InputEvent.
  const kPress = 1;
  const kRelease = 2;
  const kReleaseDevice = 3;
  const kKeyboard = -1;
  const kTouch = -2;
  const kit = Module.kit = {
    context: context,
    scanCodes: new Map(),  // KeyboardEvent.code -> scan code
    gameKeys: new Set(),   // the keys whose browser action is prevented
    events: [],
    wake: null,            // ends a WaitForEvent
    shownFrames: {},
    image: null,           // the picture's memory as ImageData
    canvasRestored: false, // the canvas lost its pixels since asked
    releaseLock: null  // ends the hold on the one-instance lock
  };
  Module.shownFrames = kit.shownFrames;
  const wake = () => {
    if (kit.wake) {
      const resolve = kit.wake;
      kit.wake = null;
      resolve();
    }
  };
  const push = (event) => {
    kit.events.push(event);
    wake();
  };
  // A canvas whose context the browser dropped comes back blank.
  canvas.addEventListener("contextrestored", () => {
    kit.canvasRestored = true;
    wake();
  });

  const onKey = (event) => {
    const code = kit.scanCodes.get(event.code);
    if (code === undefined) {
      return;
    }
    if (kit.gameKeys.has(code)) {
      event.preventDefault();
    }
    if (event.type === "keyup") {
      push([kRelease, kKeyboard, 0, code]);
    } else if (!event.repeat) {
      push([kPress, kKeyboard, 0, code]);
    }
  };
  window.addEventListener("keydown", onKey);
  window.addEventListener("keyup", onKey);

  // Each touch button holds its key while any finger is on it, so that
  // several fingers on several buttons each hold their own.
  const touchReleases = [];
  (Module.touchButtons || []).forEach((button, input) => {
    const pointers = new Set();
    const change = (kind) => {
      const code = kit.scanCodes.get(button.dataset.code);
      if (code !== undefined) {
        push([kind, kTouch, input, code]);
      }
      button.classList.toggle("held", pointers.size > 0);
    };
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();  // no focus, no text selection, no emulated mouse
      button.setPointerCapture(event.pointerId);
      pointers.add(event.pointerId);
      if (pointers.size === 1) {
        change(kPress);
      }
    });
    const lift = (event) => {
      if (pointers.delete(event.pointerId) && pointers.size === 0) {
        change(kRelease);
      }
    };
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
      button.addEventListener(type, lift);
    }
    touchReleases.push(() => {
      pointers.clear();
      button.classList.remove("held");
    });
  });

  // The page has the keyboard from a focus event, or from a click, a tap or
  // a key in it (which reach only a page that has it), until it loses it.
  let focused = document.hasFocus();
  const lostKeyboard = () => {
    // Keys and fingers let go while another window has the keyboard are
    // never seen.
    push([kReleaseDevice, kKeyboard, 0, 0]);
    push([kReleaseDevice, kTouch, 0, 0]);
    touchReleases.forEach((release) => release());
  };
  const gotKeyboard = () => {
    if (!focused) {
      focused = true;
      wake();
    }
  };
  window.addEventListener("blur", () => {
    focused = false;
    lostKeyboard();
  });
  window.addEventListener("focus", gotKeyboard);
  window.addEventListener("pointerdown", gotKeyboard, true);
  window.addEventListener("keydown", gotKeyboard, true);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") {
      focused = document.hasFocus();
      wake();
    } else {
      lostKeyboard();
    }
  });
  kit.active = () => document.visibilityState === "visible" && focused;
  kit.wakeUp = wake;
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
  if (!navigator.locks) {
    return 1;
  }
  const lockName = UTF8ToString(name, length);
  return await new Promise((resolve) => {
    navigator.locks.request(lockName, {ifAvailable: true}, (lock) => {
      resolve(lock ? 1 : 0);
      // Held until it is released, or the page goes away.
      return lock ? new Promise((release) => { kit.releaseLock = release; }) : undefined;
    }).catch(() => {
      // A context the browser refuses the lock (a sandboxed frame of a
      // portal's) plays as one without it.
      resolve(1);
    });
  });
});

EM_JS(void, kit_browser_release_instance_lock, (), {
  const kit = Module.kit;
  if (kit.releaseLock) {
    kit.releaseLock();
    kit.releaseLock = null;
  }
});

EM_JS(void, kit_browser_say, (const char* line, int length), {
  const text = UTF8ToString(line, length);
  if (Module.showMessage) {
    Module.showMessage(text);
  } else {
    console.error(text);
  }
});

// Rectangles are [left, top, right, bottom] words, as a PixelRect.
EM_JS(void, kit_browser_show, (const std::uint32_t* rgba, int width, int height,
                               const int* rects, int count), {
  const kit = Module.kit;
  if (!kit.image || kit.image.data.buffer !== HEAPU8.buffer || kit.image.data.byteOffset !== rgba) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    kit.image = new ImageData(pixels, width, height);
  }
  for (let i = 0; i < count; ++i) {
    const at = (rects >> 2) + 4 * i;
    const left = HEAP32[at];
    const top = HEAP32[at + 1];
    kit.context.putImageData(kit.image, 0, 0, left, top, HEAP32[at + 2] - left,
                             HEAP32[at + 3] - top);
  }
  if (Module.onFrame) {
    Module.onFrame(count);
  }
  if (!kit.shown) {
    kit.shown = true;
    // Once this frame is on the screen, not within it.
    if (Module.onStarted) {
      setTimeout(Module.onStarted, 0);
    }
  }
});

EM_JS(int, kit_browser_canvas_was_restored, (), {
  const restored = Module.kit.canvasRestored;
  Module.kit.canvasRestored = false;
  return restored ? 1 : 0;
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

EM_JS(int, kit_browser_next_input_event, (std::int32_t* event), {
  const next = Module.kit.events.shift();
  if (next === undefined) {
    return 0;
  }
  HEAP32.set(next, event >> 2);
  return 1;
});

EM_JS(void, kit_browser_read_pads, (std::int32_t* readings, int slots), {
  let pads = [];
  try {
    pads = navigator.getGamepads ? navigator.getGamepads() : [];
  } catch (error) {
    // Not allowed in this page (an insecure context, a policy): no pads.
  }
  const units = (value) => Math.round(Math.max(-1, Math.min(1, value || 0)) * 32767);
  for (let slot = 0; slot < slots; ++slot) {
    const pad = pads[slot];
    let reading = [0, 0, 0, 0];
    // Only the standard layout says which button is which.
    if (pad && pad.connected && pad.mapping === "standard") {
      let buttons = 0;
      pad.buttons.forEach((button, i) => {
        if (i < 32 && button.pressed) {
          buttons |= 1 << i;
        }
      });
      reading = [1, buttons, units(pad.axes[0]), units(pad.axes[1])];
    }
    HEAP32.set(reading, (readings >> 2) + slot * 4);
  }
});

EM_JS(void, kit_browser_show_paused, (int paused), {
  if (Module.showPaused) {
    Module.showPaused(paused !== 0);
  }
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

void ReleaseInstanceLock() {
  kit_browser_release_instance_lock();
}

void Say(std::string_view line) {
  kit_browser_say(line.data(), Length(line));
}

void Show(const std::uint32_t* rgba, std::span<const PixelRect> damage) {
  static_assert(sizeof(PixelRect) == 4 * sizeof(int));
  kit_browser_show(rgba, kPictureWidthPx, kPictureHeightPx, &damage.data()->left,
                   static_cast<int>(damage.size()));
}

bool CanvasWasRestored() {
  return kit_browser_canvas_was_restored() != 0;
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

bool NextInputEvent(InputEvent& event) {
  static_assert(sizeof(InputEvent) == 4 * sizeof(std::int32_t));
  return kit_browser_next_input_event(&event.kind) != 0;
}

void ReadPads(std::span<PadReading, kPadSlots> pads) {
  static_assert(sizeof(PadReading) == 4 * sizeof(std::int32_t));
  kit_browser_read_pads(&pads.front().connected, kPadSlots);
}

void ShowPaused(bool paused) {
  kit_browser_show_paused(paused ? 1 : 0);
}

void DispatchKey(std::string_view webCode, bool down) {
  kit_browser_dispatch_key(webCode.data(), Length(webCode), down ? 1 : 0);
}

void KeepShownFrame(std::string_view name) {
  kit_browser_keep_shown_frame(name.data(), Length(name));
}

}  // namespace kit::browser
