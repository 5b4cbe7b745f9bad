// The page's controls around the game: the full-screen buttons, the
// language buttons, the paused notice over the frozen picture, and on a
// touch device no long-press menu. What the game needs of them is in
// window.minigameControls, for page.js.
"use strict";
window.minigameControls = (function () {
  const paused = document.getElementById("paused");
  const fullScreenButtons = document.querySelectorAll(".fullscreen");
  const languageButtons = document.querySelectorAll(".language");

  // The whole page goes full screen, so that the touch buttons come along.
  // F11 stays the browser's own.
  if (document.fullscreenEnabled) {
    const label = () => {
      for (const button of fullScreenButtons) {
        button.textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
      }
    };
    for (const button of fullScreenButtons) {
      button.hidden = false;
      button.addEventListener("click", () => {
        button.blur(); // the keys are the game's, not the button's
        if (document.fullscreenElement) {
          document.exitFullscreen();
        } else {
          document.documentElement.requestFullscreen().catch(() => {});
        }
      });
    }
    document.addEventListener("fullscreenchange", label);
  }

  if (document.documentElement.classList.contains("touch")) {
    document.addEventListener("contextmenu", (event) => event.preventDefault());
  }

  // A language by its name in itself ("English", "日本語"), where the
  // browser knows it.
  function nameOf(code) {
    try {
      return new Intl.DisplayNames([code], {type: "language"}).of(code);
    } catch (unknown) {
      return code;
    }
  }

  return {
    // Called by the game once it knows its languages (their codes, the one
    // shown by its index): each button offers the next one by its name,
    // and a click switches the game to it through choose(index).
    offerLanguages: (codes, shown, choose) => {
      if (codes.length < 2) {
        return;
      }
      let current = shown;
      const label = () => {
        const next = codes[(current + 1) % codes.length];
        for (const button of languageButtons) {
          button.textContent = nameOf(next);
          button.lang = next;
        }
      };
      for (const button of languageButtons) {
        button.hidden = false;
        button.addEventListener("click", () => {
          button.blur(); // the keys are the game's, not the button's
          current = (current + 1) % codes.length;
          choose(current);
          label();
        });
      }
      label();
    },
    // Each holds the key its data-code names (KeyboardEvent.code).
    touchButtons: Array.from(document.querySelectorAll("[data-code]")),
    // Called by the game while it stands still because the page is hidden
    // or lacks the keyboard; a click, a tap or a key goes on.
    showPaused: (on) => {
      paused.hidden = !on;
    },
  };
})();
