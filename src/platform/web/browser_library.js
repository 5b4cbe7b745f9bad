// The browser side of the web host: the functions browser.h declares in its
// extern "C" block, which emcc links into index.js (--js-library), and the
// helpers they call. Each is copied out of this file on its own, with the
// helpers its __deps names ($kitEvent here is kitEvent there), so none may
// use another name defined here; what they share lives in Module.kit, which
// outlasts a session.
//
// A page embeds the game by giving Module.canvas and Module.showMessage, and
// may give Module.onStarted, called once the first frame is shown,
// Module.onFrame, called as each frame is shown with the number of
// rectangles of it put on the canvas (none when nothing changed), and
// Module.offerLanguages, called at the start with the game's languages (see
// browser.h's OfferLanguages). Module.readLinkedReplay, Module.showReplay and
// Module.offerSharing are the page's replays (browser.h's ReadLinkedReplay,
// ShowReplay and OfferSharing).
//
// The functions that suspend the game return through Asyncify.handleAsync,
// and the web build names them to Asyncify as imports that may
// (CMakeLists.txt beside this file).
mergeInto(LibraryManager.library, {
  // Input events are [kind, device, input, scan code], as browser.h's
  // InputEvent; the keyboard and the touch buttons are devices of their own.
  $kitEvent: {press: 1, release: 2, releaseDevice: 3, keyboard: -1, touch: -2},

  // Module.kit as the first session finds it: all that the functions here
  // share of the page.
  $kitStartingState: function (context) {
    const kit = {
      context: context, // Module.canvas's, which frames are put on
      image: null, // the picture's memory as ImageData
      shown: false, // the first frame has been shown
      canvasRestored: false, // the canvas lost its pixels since asked
      shownFrames: {}, // name -> the canvas's pixels kept (Module.shownFrames)
      scanCodes: new Map(), // KeyboardEvent.code -> scan code
      gameKeys: new Set(), // the keys whose browser action is prevented
      touchReleases: [], // one a touch button: forgets the fingers on it
      events: [], // the input events not yet taken, oldest first
      wake: null, // ends a WaitForEvent
      woken: false, // a wake-up came while no WaitForEvent was under way
      // Ends the WaitForEvent under way, or else the next one at once: what
      // woke it may have come after the frame under way looked (a pad
      // connected after the pads were read), and nothing else would tell.
      wakeUp: () => {
        if (kit.wake) {
          const resolve = kit.wake;
          kit.wake = null;
          resolve();
        } else {
          kit.woken = true;
        }
      },
      focused: document.hasFocus(), // the page has the keyboard
      // The page is visible and has the keyboard.
      active: () => document.visibilityState === "visible" && kit.focused,
      releaseLock: null, // ends the hold on the one-instance lock
    };
    return kit;
  },

  // Queues an input event, and ends the WaitForEvent under way.
  $kitQueueEvent: function (kit, event) {
    kit.events.push(event);
    kit.wakeUp();
  },

  // A canvas whose context the browser dropped comes back blank.
  $kitWatchForRestoredCanvas: function (kit) {
    kit.context.canvas.addEventListener("contextrestored", () => {
      kit.canvasRestored = true;
      kit.wakeUp();
    });
  },

  $kitListenForKeys__deps: ["$kitEvent", "$kitQueueEvent"],
  $kitListenForKeys: function (kit) {
    const onKey = (event) => {
      const code = kit.scanCodes.get(event.code);
      if (code === undefined) {
        return;
      }
      if (kit.gameKeys.has(code)) {
        event.preventDefault();
      }
      if (event.type === "keyup") {
        kitQueueEvent(kit, [kitEvent.release, kitEvent.keyboard, 0, code]);
      } else if (!event.repeat) {
        kitQueueEvent(kit, [kitEvent.press, kitEvent.keyboard, 0, code]);
      }
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("keyup", onKey);
  },

  // Each touch button holds its key while any finger is on it, so that
  // several fingers on several buttons each hold their own.
  $kitListenForTouchButtons__deps: ["$kitEvent", "$kitQueueEvent"],
  $kitListenForTouchButtons: function (kit) {
    (Module.touchButtons || []).forEach((button, input) => {
      const pointers = new Set();
      const change = (kind) => {
        const code = kit.scanCodes.get(button.dataset.code);
        if (code !== undefined) {
          kitQueueEvent(kit, [kind, kitEvent.touch, input, code]);
        }
        button.classList.toggle("held", pointers.size > 0);
      };
      button.addEventListener("pointerdown", (event) => {
        event.preventDefault(); // no focus, no text selection, no emulated mouse
        button.setPointerCapture(event.pointerId);
        pointers.add(event.pointerId);
        if (pointers.size === 1) {
          change(kitEvent.press);
        }
      });
      const lift = (event) => {
        if (pointers.delete(event.pointerId) && pointers.size === 0) {
          change(kitEvent.release);
        }
      };
      for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
        button.addEventListener(type, lift);
      }
      kit.touchReleases.push(() => {
        pointers.clear();
        button.classList.remove("held");
      });
    });
  },

  // The page has the keyboard from a focus event, or from a click, a tap or
  // a key in it (which reach only a page that has it), until it loses it.
  $kitFollowFocus__deps: ["$kitEvent", "$kitQueueEvent"],
  $kitFollowFocus: function (kit) {
    const lostKeyboard = () => {
      // Keys and fingers let go while another window has the keyboard are
      // never seen.
      kitQueueEvent(kit, [kitEvent.releaseDevice, kitEvent.keyboard, 0, 0]);
      kitQueueEvent(kit, [kitEvent.releaseDevice, kitEvent.touch, 0, 0]);
      kit.touchReleases.forEach((release) => release());
    };
    const gotKeyboard = () => {
      if (!kit.focused) {
        kit.focused = true;
        kit.wakeUp();
      }
    };
    window.addEventListener("blur", () => {
      kit.focused = false;
      lostKeyboard();
    });
    window.addEventListener("focus", gotKeyboard);
    window.addEventListener("pointerdown", gotKeyboard, true);
    window.addEventListener("keydown", gotKeyboard, true);
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "visible") {
        kit.focused = document.hasFocus();
        kit.wakeUp();
      } else {
        lostKeyboard();
      }
    });
  },

  // What else ends a WaitForEvent: a pad connected, which is then read, and
  // the page's size changed.
  $kitWakeForPadsAndResizes: function (kit) {
    window.addEventListener("gamepadconnected", () => kit.wakeUp());
    window.addEventListener("resize", () => kit.wakeUp());
  },

  kit_browser_start__deps: [
    "$kitStartingState",
    "$kitWatchForRestoredCanvas",
    "$kitListenForKeys",
    "$kitListenForTouchButtons",
    "$kitFollowFocus",
    "$kitWakeForPadsAndResizes",
  ],
  kit_browser_start: function () {
    if (Module.kit) {
      Module.kit.events.length = 0; // started by an earlier session of this page
      return 1;
    }
    const canvas = Module.canvas;
    const context = canvas && canvas.getContext && canvas.getContext("2d");
    if (!context) {
      return 0;
    }
    const kit = (Module.kit = kitStartingState(context));
    Module.shownFrames = kit.shownFrames;
    kitWatchForRestoredCanvas(kit);
    kitListenForKeys(kit);
    kitListenForTouchButtons(kit);
    kitFollowFocus(kit);
    kitWakeForPadsAndResizes(kit);
    return 1;
  },

  kit_browser_add_key: function (name, length, code, gameKey) {
    const kit = Module.kit;
    kit.scanCodes.set(UTF8ToString(name, length), code);
    if (gameKey) {
      kit.gameKeys.add(code);
    }
  },

  kit_browser_take_instance_lock: function (name, length) {
    return Asyncify.handleAsync(async () => {
      // Only a secure context (https, or this machine) has the lock; elsewhere
      // a second tab cannot be told apart and plays too.
      const kit = Module.kit;
      if (!navigator.locks) {
        return 1;
      }
      const lockName = UTF8ToString(name, length);
      // A page reloaded, or sent to another address of its own, starts
      // before the page it replaces has let go of the lock: the lock is
      // waited for this long before another tab is taken to hold it.
      const kWaitForTheLockMs = 2000;
      return await new Promise((resolve) => {
        navigator.locks
          .request(lockName, {signal: AbortSignal.timeout(kWaitForTheLockMs)}, (lock) => {
            resolve(1);
            // Held until it is released, or the page goes away.
            return new Promise((release) => {
              kit.releaseLock = release;
            });
          })
          .catch((error) => {
            // Not had in time: another tab plays. Any other refusal comes
            // from a context the browser refuses the lock (a sandboxed frame
            // of a portal's), which plays as one without it.
            resolve(error && error.name === "TimeoutError" ? 0 : 1);
          });
      });
    });
  },

  kit_browser_release_instance_lock: function () {
    const kit = Module.kit;
    if (kit.releaseLock) {
      kit.releaseLock();
      kit.releaseLock = null;
    }
  },

  kit_browser_say: function (line, length) {
    const text = UTF8ToString(line, length);
    if (Module.showMessage) {
      Module.showMessage(text);
    } else {
      console.error(text);
    }
  },

  kit_browser_note: function (line, length) {
    console.info(UTF8ToString(line, length));
  },

  // Rectangles are [left, top, right, bottom] words, as a PixelRect.
  kit_browser_show: function (rgba, width, height, rects, count) {
    const kit = Module.kit;
    if (
      !kit.image ||
      kit.image.data.buffer !== HEAPU8.buffer ||
      kit.image.data.byteOffset !== rgba
    ) {
      const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
      kit.image = new ImageData(pixels, width, height);
    }
    for (let i = 0; i < count; ++i) {
      const at = (rects >> 2) + 4 * i;
      const left = HEAP32[at];
      const top = HEAP32[at + 1];
      kit.context.putImageData(
        kit.image,
        0,
        0,
        left,
        top,
        HEAP32[at + 2] - left,
        HEAP32[at + 3] - top
      );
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
  },

  kit_browser_tell_texts: function (lines, length) {
    if (Module.frameTexts) {
      Module.frameTexts(
        UTF8ToString(lines, length)
          .split("\n")
          .filter((line) => line !== "")
          .map((line) => {
            const [x, y, original, shown] = line.split("\t");
            return {x: Number(x), y: Number(y), original: original, shown: shown};
          })
      );
    }
  },

  kit_browser_canvas_was_restored: function () {
    const restored = Module.kit.canvasRestored;
    Module.kit.canvasRestored = false;
    return restored ? 1 : 0;
  },

  kit_browser_now_ms: function () {
    return performance.now();
  },

  kit_browser_wait_for_animation_frame: function (dueMs) {
    return Asyncify.handleAsync(async () => {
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
  },

  kit_browser_wait_for_time: function (dueMs) {
    return Asyncify.handleAsync(async () => {
      return await new Promise((resolve) => {
        setTimeout(() => resolve(performance.now()), Math.max(0, dueMs - performance.now()));
      });
    });
  },

  kit_browser_yield: function () {
    return Asyncify.handleAsync(async () => {
      // A message runs as soon as the browser is free, unlike a timer, which
      // browsers hold back to 4 ms when it is set again and again.
      await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    });
  },

  kit_browser_active: function () {
    return Module.kit.active() ? 1 : 0;
  },

  kit_browser_wait_for_event: function (timeoutMs) {
    return Asyncify.handleAsync(async () => {
      const kit = Module.kit;
      const woken = kit.woken;
      kit.woken = false;
      if (woken || kit.events.length > 0 || kit.canvasRestored) {
        return;
      }
      await new Promise((resolve) => {
        const timer = timeoutMs >= 0 ? setTimeout(() => kit.wakeUp(), timeoutMs) : null;
        kit.wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    });
  },

  kit_browser_next_input_event: function (event) {
    const next = Module.kit.events.shift();
    if (next === undefined) {
      return 0;
    }
    HEAP32.set(next, event >> 2);
    return 1;
  },

  kit_browser_read_pads: function (readings, slots) {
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
  },

  kit_browser_show_paused: function (paused) {
    if (Module.showPaused) {
      Module.showPaused(paused !== 0);
    }
  },

  kit_browser_dispatch_key: function (name, length, down) {
    const code = UTF8ToString(name, length);
    window.dispatchEvent(
      new KeyboardEvent(down ? "keydown" : "keyup", {code: code, cancelable: true})
    );
  },

  kit_browser_keep_shown_frame: function (name, length) {
    const kit = Module.kit;
    const canvas = kit.context.canvas;
    kit.shownFrames[UTF8ToString(name, length)] = kit.context.getImageData(
      0,
      0,
      canvas.width,
      canvas.height
    ).data;
  },

  // The address's ?lang= comes first, so that a link can choose; then the
  // choice kept from an earlier visit; then the browser's languages, most
  // wanted first, joined by spaces. A page that may not use its storage (a
  // sandboxed frame, a browser that refuses it) throws at the look.
  kit_browser_wanted_language: function (key, keyLength, code, size) {
    let wanted = new URLSearchParams(location.search).get("lang");
    if (wanted === null) {
      try {
        wanted = localStorage.getItem(UTF8ToString(key, keyLength));
      } catch (refused) {
        wanted = null;
      }
    }
    if (wanted === null) {
      wanted = (navigator.languages || [navigator.language || ""]).join(" ");
    }
    return stringToUTF8(wanted, code, size);
  },

  kit_browser_kept: function (key, keyLength, value, size) {
    let kept = null;
    try {
      kept = localStorage.getItem(UTF8ToString(key, keyLength));
    } catch (refused) {
      kept = null;
    }
    return kept === null ? 0 : stringToUTF8(kept, value, size);
  },

  kit_browser_keep: function (key, keyLength, value, length) {
    try {
      localStorage.setItem(UTF8ToString(key, keyLength), UTF8ToString(value, length));
    } catch (refused) {
      // kept for this visit only, by the game
    }
  },

  kit_browser_offer_languages: function (codes, length, shown) {
    if (Module.offerLanguages) {
      const list = UTF8ToString(codes, length)
        .split(" ")
        .filter((code) => code !== "");
      // The game draws the language chosen in its next frame, which a still
      // screen has to be woken for.
      Module.offerLanguages(list, shown, (index) => {
        Module._kit_web_choose_language(index);
        Module.kit.wakeUp();
      });
    }
  },

  kit_browser_offer_speeds: function (percents, length, shown) {
    if (Module.offerSpeeds) {
      const list = UTF8ToString(percents, length)
        .split(" ")
        .filter((percent) => percent !== "")
        .map(Number);
      Module.offerSpeeds(list, shown, (index) => {
        Module._kit_web_choose_speed(index);
      });
    }
  },

  // What the address held, from its reading until the kit takes it.
  $kitLinkedReplay: {bytes: null},

  // Module.readLinkedReplay(most) gives a promise of null for no replay,
  // {text} (a Uint8Array) for one, or {refused} and why for none.
  kit_browser_read_linked_replay__deps: ["$kitLinkedReplay"],
  kit_browser_read_linked_replay: function (most, length) {
    return Asyncify.handleAsync(async () => {
      let read = null;
      if (Module.readLinkedReplay) {
        try {
          read = await Module.readLinkedReplay(most);
        } catch (error) {
          read = {refused: String(error && error.message)};
        }
      }
      let linked = 0;
      kitLinkedReplay.bytes = new Uint8Array(0);
      if (read && read.text && read.text.length > most) {
        linked = 2;
        kitLinkedReplay.bytes = new TextEncoder().encode(`longer than ${most} bytes`);
      } else if (read && read.text) {
        linked = 1;
        kitLinkedReplay.bytes = read.text;
      } else if (read && read.refused !== undefined) {
        linked = 2;
        kitLinkedReplay.bytes = new TextEncoder().encode(read.refused);
      }
      HEAP32[length >> 2] = kitLinkedReplay.bytes.length;
      return linked;
    });
  },

  kit_browser_take_linked_replay__deps: ["$kitLinkedReplay"],
  kit_browser_take_linked_replay: function (text, length) {
    HEAPU8.set(kitLinkedReplay.bytes.subarray(0, length), text);
    kitLinkedReplay.bytes = null;
  },

  kit_browser_show_replay: function (playing, why, length) {
    if (Module.showReplay) {
      Module.showReplay(playing !== 0, UTF8ToString(why, length));
    }
  },

  kit_browser_offer_sharing: function () {
    if (Module.offerSharing) {
      Module.offerSharing(() => UTF8ToString(Module._kit_web_replay_so_far()));
    }
  },
});
