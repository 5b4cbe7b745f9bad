// The page's controls around the game: the full-screen buttons, the paused
// notice over the frozen picture, and on a touch device no long-press menu.
// What the game needs of them is in window.minigameControls, for page.js.
"use strict";
window.minigameControls = (function () {
  const paused = document.getElementById("paused");
  const fullScreenButtons = document.querySelectorAll(".fullscreen");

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

  return {
    // Each holds the key its data-code names (KeyboardEvent.code).
    touchButtons: Array.from(document.querySelectorAll("[data-code]")),
    // Called by the game while it stands still because the page is hidden
    // or lacks the keyboard; a click, a tap or a key goes on.
    showPaused: (on) => {
      paused.hidden = !on;
    },
  };
})();
