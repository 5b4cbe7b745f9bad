// The page's controls around the game: the full-screen buttons, the
// language buttons, the speed controls, the paused notice over the frozen picture, and on a
// touch device no long-press menu. Their texts, the page's language and the
// canvas's name follow the language the game plays in, and so do the texts
// of the page's replays (replay.js), which it tells of each change. What the
// game needs of them is in window.minigameControls, for page.js.
"use strict";
window.minigameControls = (function () {
  const paused = document.getElementById("paused");
  const fullScreenButtons = document.querySelectorAll(".fullscreen");
  const languageButtons = document.querySelectorAll(".language");
  const speedControls = document.querySelectorAll(".speed");
  const canvas = document.getElementById("screen");

  // The page's own texts in each language the game plays in; the page
  // starts in English, as index.html has it, until the game has chosen.
  const kTexts = {
    en: {
      keys: "↑ ↓ choose · Enter select · ← → move the star · Esc back to the menu",
      fullScreen: "Full screen",
      leaveFullScreen: "Leave full screen",
      paused: "Paused: click, tap or press a key to go on",
      speed: "Speed",
      game: "Sample Mini Game",
      about:
        "Catch the falling symbols with your star. On the menu ↑ and ↓ choose and Enter " +
        "opens; in the game ← and → move the star; Esc goes back to the menu.",
      buttons: {ArrowUp: "Up", ArrowLeft: "Left", ArrowRight: "Right", ArrowDown: "Down"},
      share: "Share this game",
      copied: "Link copied: paste it anywhere to share this game.",
      link: "The link to this game:",
      replaying: "A shared game plays: its keys are the link's.",
      playYourself: "Play yourself",
      refused: (why) => `This link holds no game to play (${why}); you play instead.`,
    },
    ja: {
      keys: "↑ ↓ 選ぶ · Enter 決める · ← → 星を動かす · Esc メニューへ戻る",
      fullScreen: "全画面",
      leaveFullScreen: "全画面をやめる",
      paused: "一時停止中：クリック、タップ、またはキーで続けます",
      speed: "速さ",
      game: "サンプルミニゲーム",
      about:
        "落ちてくる記号を星で受け止めるゲームです。メニューでは ↑ ↓ で選び Enter で決定、" +
        "ゲームでは ← → で星を動かし、Esc でメニューに戻ります。",
      buttons: {ArrowUp: "上", ArrowLeft: "左", ArrowRight: "右", ArrowDown: "下"},
      share: "このゲームを共有",
      copied: "リンクをコピーしました。貼り付けて、このゲームを共有できます。",
      link: "このゲームのリンク：",
      replaying: "共有されたゲームを再生しています。キーはリンクのものです。",
      playYourself: "自分で遊ぶ",
      refused: (why) => `このリンクのゲームは再生できません（${why}）。代わりに自分で遊べます。`,
    },
  };
  let texts = kTexts.en;
  const languageListeners = [];

  function showLanguage(code) {
    texts = kTexts[code] || kTexts.en;
    document.documentElement.lang = kTexts[code] ? code : "en";
    document.getElementById("keys-line").textContent = texts.keys;
    paused.textContent = texts.paused;
    canvas.setAttribute("aria-label", texts.game);
    document.querySelector("h1").textContent = texts.game;
    document.getElementById("about").textContent = texts.about;
    for (const button of document.querySelectorAll("#pad [data-code]")) {
      button.setAttribute("aria-label", texts.buttons[button.dataset.code]);
    }
    for (const label of document.querySelectorAll(".speed-label")) {
      label.textContent = texts.speed;
    }
    labelFullScreen();
    for (const listener of languageListeners) {
      listener();
    }
  }

  function labelFullScreen() {
    for (const button of fullScreenButtons) {
      button.textContent = document.fullscreenElement ? texts.leaveFullScreen : texts.fullScreen;
    }
  }

  // The whole page goes full screen, so that the touch buttons come along.
  // F11 stays the browser's own.
  if (document.fullscreenEnabled) {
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
    document.addEventListener("fullscreenchange", labelFullScreen);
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
      showLanguage(codes[shown]);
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
          showLanguage(codes[current]);
          label();
        });
      }
      label();
    },
    // Called by the game once it knows its speeds (in percent, the one
    // played at by its index): each control offers them all, and a change
    // switches the game to the one chosen through choose(index).
    offerSpeeds: (percents, shown, choose) => {
      for (const control of speedControls) {
        control.replaceChildren(
          ...percents.map((percent) => new Option(`${percent} %`, String(percent)))
        );
        control.selectedIndex = shown;
        control.closest("label").hidden = false;
        control.addEventListener("change", () => {
          control.blur(); // the keys are the game's, not the control's
          choose(control.selectedIndex);
          for (const other of speedControls) {
            other.selectedIndex = control.selectedIndex;
          }
        });
      }
    },
    // The page's texts in the language shown, and a listener called at
    // each change of it.
    texts: () => texts,
    onLanguage: (listener) => {
      languageListeners.push(listener);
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
