// The canvas's size, and the touch buttons' place and size.
//
// On a large screen (the picture fits at one CSS pixel a pixel) the canvas
// grows by whole steps of device pixels that fit the window beside the keys
// line, so every game pixel is a square of screen pixels. On a small one it
// takes at least 90 % of the limiting side: a whole step where one does,
// else the largest size that fits, still drawn pixelated. On a device with
// touch, buttons sized for thumbs stand beside the canvas in landscape and
// below it in portrait, and the canvas takes what they leave.
"use strict";
(function () {
  const kWidthPx = 640;
  const kHeightPx = 480;
  const kGapPx = 8; // between the canvas, the panels and their buttons (index.html)
  const kSmallScreenShare = 0.9;
  const kButtonMinPx = 44;
  const kButtonMaxPx = 72;

  const root = document.documentElement;
  const canvas = document.getElementById("screen");
  const keys = document.getElementById("keys");
  // The replay's line above the canvas and the shared link below: each
  // takes its height where it shows.
  const lines = ["replay-line", "shared"].map((id) => document.getElementById(id));
  const touch = navigator.maxTouchPoints > 0 || "ontouchstart" in window;
  root.classList.toggle("touch", touch);
  document.getElementById("pad").hidden = !touch;
  document.getElementById("actions").hidden = !touch;

  // A panel is three buttons and two gaps wide. In landscape the two panels
  // share what a canvas of the window's height leaves; in portrait each
  // takes half the width.
  function buttonPx(landscape) {
    const panelRoom = landscape
      ? (innerWidth - (innerHeight * kWidthPx) / kHeightPx) / 2 - kGapPx
      : innerWidth / 2 - kGapPx;
    return Math.min(kButtonMaxPx, Math.max(kButtonMinPx, (panelRoom - 2 * kGapPx) / 3));
  }

  function fit() {
    const landscape = innerWidth > innerHeight;
    root.classList.toggle("portrait", !landscape);
    let freeWidth = innerWidth;
    let freeHeight = innerHeight;
    for (const line of lines) {
      freeHeight -= line.hidden ? 0 : line.offsetHeight + 2 * kGapPx;
    }
    if (touch) {
      const button = buttonPx(landscape);
      root.style.setProperty("--button", button + "px");
      const panelPx = 3 * button + 2 * kGapPx + kGapPx; // and the gap to the canvas
      if (landscape) {
        freeWidth -= 2 * panelPx;
      } else {
        freeHeight -= panelPx;
      }
    } else {
      freeHeight -= keys.offsetHeight + 2 * kGapPx;
    }
    const ratio = window.devicePixelRatio || 1;
    const fitted = Math.min(freeWidth / kWidthPx, freeHeight / kHeightPx); // CSS px a pixel
    const whole = Math.floor(fitted * ratio); // device px a pixel
    let scale = Math.max(1, whole) / ratio;
    if (fitted < 1) {
      const widthLimits = freeWidth / kWidthPx <= freeHeight / kHeightPx;
      const share = widthLimits
        ? ((whole / ratio) * kWidthPx) / innerWidth
        : ((whole / ratio) * kHeightPx) / innerHeight;
      scale = whole >= 1 && share >= kSmallScreenShare ? whole / ratio : fitted;
    }
    canvas.style.width = kWidthPx * scale + "px";
    canvas.style.height = kHeightPx * scale + "px";
  }

  fit();
  window.addEventListener("resize", fit);
  const watch = new ResizeObserver(fit);
  for (const line of lines) {
    watch.observe(line);
  }
})();
