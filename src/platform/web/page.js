// Loads the game into the page, says in one line every way it cannot run,
// and offers the page for installing and playing offline (sw.js).
"use strict";
(function () {
  const canvas = document.getElementById("screen");
  const message = document.getElementById("message");
  const controls = window.minigameControls;
  const announcer = window.minigameAnnouncer;
  const replays = window.minigameReplays;

  // One line in place of the game, for every way it cannot run.
  function showMessage(line) {
    canvas.hidden = true;
    for (const id of ["keys", "pad", "actions", "paused", "replay-line", "shared"]) {
      document.getElementById(id).hidden = true;
    }
    message.textContent = line;
    message.hidden = false;
  }

  if (typeof WebAssembly !== "object") {
    showMessage("This browser cannot run the game: it has no WebAssembly.");
    return;
  }
  if (!canvas.getContext || !canvas.getContext("2d")) {
    showMessage("This browser cannot run the game: it cannot draw on a canvas.");
    return;
  }
  window.Module = Object.assign(window.Module || {}, {
    canvas: canvas,
    touchButtons: controls.touchButtons,
    showPaused: controls.showPaused,
    offerLanguages: controls.offerLanguages,
    offerSpeeds: controls.offerSpeeds,
    frameTexts: function (texts) {
      announcer.frameTexts(texts);
      replays.frameTexts(texts);
    },
    readLinkedReplay: replays.readLinkedReplay,
    showReplay: replays.showReplay,
    offerSharing: replays.offerSharing,
    showMessage: showMessage,
    onStarted: offerToKeep,
    onAbort: function (what) {
      showMessage("The game stopped: " + what);
    },
    // Loaded here, so that a file that does not come shows a line too.
    instantiateWasm: function (imports, receive) {
      fetch("index.wasm")
        .then(function (response) {
          if (!response.ok) {
            throw new Error("HTTP status " + response.status);
          }
          return response.arrayBuffer();
        })
        .then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        })
        .then(
          function (result) {
            receive(result.instance, result.module);
          },
          function (error) {
            showMessage("The game could not be loaded from index.wasm (" + error.message + ").");
          }
        );
      return {};
    },
  });
  const script = document.createElement("script");
  script.src = "index.js";
  script.onerror = function () {
    showMessage("The game could not be loaded from " + script.src + ".");
  };
  document.body.appendChild(script);

  // Installing the page and keeping it for offline play wait until the game
  // has started, so that fetching the manifest, its icons and the page again
  // for the cache does not hold up the start. Service workers run only in a
  // secure context (https, or this machine); a page without one (the test
  // page) plays online only.
  function offerToKeep() {
    const manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    document.head.appendChild(manifest);
    // A frame the browser refuses a worker (a sandboxed one, a third-party
    // one) throws at the mere look at it; the game plays on, online only.
    try {
      if ("serviceWorker" in navigator && window.isSecureContext) {
        navigator.serviceWorker.register("sw.js").catch(function () {});
      }
    } catch (refused) {
      // nothing kept
    }
  }
})();
