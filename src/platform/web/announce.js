// What the page says to assistive technology as the game goes, in a polite
// live region: which screen opened, which menu entry is chosen, and the
// score at game over; nothing during play, and nothing while the picture
// stands still. The game draws text only; it is told each frame's texts
// whenever they change (browser.h's TellTexts), and its screens are told
// apart by the texts they draw, as the game has them before translation.
// What it says is what the game drew, in the language it plays in, and a
// word of the page's own for each screen.
"use strict";
window.minigameAnnouncer = (function () {
  const region = document.getElementById("announcer");

  // The game's own texts that only one screen draws.
  const kScreens = [
    {screen: "menu", text: "☆サンプルミニゲーム(p*･ω･)p☆"},
    {screen: "tutorial", text: "＊遊び方＊"},
    {screen: "gameOver", text: "GAME OVER!"},
    {screen: "game", text: "残り時間:【%d:%02d:%02d】"},
  ];
  const kCursor = "⇒"; // on the row of the menu's chosen entry
  const kFinalScore = "SCORE:%d";

  const kWords = {
    en: {menu: "Title menu", game: "The game begins"},
    ja: {menu: "タイトルメニュー", game: "ゲーム開始"},
  };

  let screenSaid = null;
  let entrySaid = null;

  function screenOf(texts) {
    const found = kScreens.find(({text}) => texts.some((drawn) => drawn.original === text));
    return found ? found.screen : null;
  }

  // The texts as lines, top to bottom, each left to right.
  function lines(texts) {
    const rows = new Map();
    for (const text of [...texts].sort((a, b) => a.y - b.y || a.x - b.x)) {
      rows.set(text.y, (rows.has(text.y) ? rows.get(text.y) + " " : "") + text.shown);
    }
    return [...rows.values()].join(" ");
  }

  function say(line) {
    region.textContent = line;
  }

  return {
    // The screen the texts are of ("menu", "tutorial", "game", "gameOver"),
    // or null for none of them.
    screenOf: screenOf,
    frameTexts: (texts) => {
      const screen = screenOf(texts);
      const words = kWords[document.documentElement.lang] || kWords.en;
      const shown = (original) => texts.find((text) => text.original === original);
      if (screen === "menu") {
        const cursor = shown(kCursor);
        const entry = cursor && texts.find((t) => t.y === cursor.y && t.x > cursor.x);
        const name = entry ? entry.shown : "";
        if (screenSaid !== "menu") {
          say(`${words.menu}: ${name}`);
        } else if (name !== entrySaid) {
          say(name);
        }
        entrySaid = name;
      } else if (screen !== null && screen !== screenSaid) {
        if (screen === "tutorial") {
          say(lines(texts));
        } else if (screen === "game") {
          say(words.game);
        } else {
          const score = shown(kFinalScore);
          say(`${shown("GAME OVER!").shown} ${score ? score.shown : ""}`.trim());
        }
      }
      if (screen !== null) {
        screenSaid = screen;
      }
    },
  };
})();
