// Replays in the page: a link whose # holds a replay (deflate-raw, base64url)
// plays it, picture for picture as the desktop plays its keys, and its button
// starts a game of the player's own; anything else after the # is refused,
// said on the console and in the page (as text, never markup), and the
// player plays; the share button, once a game has ended, gives a link that
// plays the game just played; and no server ever sees what follows the #.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, test } from "node:test";
import zlib from "node:zlib";

import {
  asleep,
  base64url,
  cursorEntry,
  desktopFrames,
  linkData,
  menuShown,
  openTraced,
  pictureHash,
  serveAndBrowse,
  starLeft,
  waitForProbe,
  waitInPage,
  kTestTimeoutMs,
} from "./support.mjs";

const kMostReplayBytes = 1 << 20;

const kHeader = "minigame replay 1\nseed 1\nlanguage ja\n";
// pixels.keys up to a catch and a little after: the menu, its second
// entry, the tutorial, back, the game, the star moving right and a catch,
// whose popup shows in one frame only.
const kReplay =
  fs
    .readFileSync(
      path.join(path.dirname(fileURLToPath(import.meta.url)), "pixels.keys"),
      "utf8",
    )
    .split("\n")
    .filter(
      (line) => !line.startsWith("#") && !(Number.parseInt(line, 10) > 420),
    )
    .join("\n") + "\nend 700\n";
const kMoments = { gameStart: 150, falling: 400, aCatch: 620, end: 700 };

// What the page says above the canvas, and whether it offers to play.
function replayLine(page) {
  return page.evaluate(() => ({
    shown: !document.getElementById("replay-line").hidden,
    text: document.getElementById("replay-text").textContent,
    playYourself: !document.getElementById("play-yourself").hidden,
    markup: document.querySelectorAll("#replay-text *").length,
  }));
}

// The player's own game: the menu stands still, and a key moves its cursor.
async function playerPlays(page) {
  await waitInPage(page, `(${menuShown})() && (${asleep})()`, 10000);
  await page.keyboard.press("ArrowDown");
  await waitForProbe(page, cursorEntry, (entry) => entry === 1, 5000);
}

// Nothing of what follows a # reached the server.
function assertNeverSent(server, data) {
  const leaked = server.paths.filter(
    (p) => p.includes("#") || p.includes(data.slice(0, 16)),
  );
  assert.deepEqual(leaked, []);
}

const kRefused = (why) =>
  `このリンクのゲームは再生できません（${why}）。代わりに自分で遊べます。`;

const kPadding = "#".repeat(kMostReplayBytes - kReplay.length) + "\n";
const kBadFragments = [
  {
    name: "no replay= mark",
    fragment: "aGVsbG8",
    why: "no replay= after the #",
  },
  { name: "an empty replay", fragment: "replay=", why: "not base64url" },
  {
    name: "a character out of base64url",
    fragment: "replay=ab+c",
    why: "not base64url",
  },
  {
    name: "padding",
    fragment: `replay=${base64url(Buffer.from("ab"))}==`,
    why: "not base64url",
  },
  {
    name: "a length no base64 has",
    fragment: "replay=abcde",
    why: "not base64url",
  },
  {
    name: "bytes that are not deflate",
    fragment: "replay=aGVsbG8",
    why: "not deflate-raw",
  },
  {
    name: "deflate cut short",
    fragment: `replay=${base64url(zlib.deflateRawSync(Buffer.from(kReplay)).subarray(0, 40))}`,
    why: "not deflate-raw",
  },
  {
    name: "a replay one byte over the limit",
    fragment: `replay=${linkData(kReplay + kPadding)}`,
    why: `longer than ${kMostReplayBytes} bytes`,
  },
  {
    name: "a bomb",
    fragment: `replay=${base64url(zlib.deflateRawSync(Buffer.alloc(64 << 20), { level: 9 }))}`,
    why: `longer than ${kMostReplayBytes} bytes`,
  },
  {
    name: "not a replay's text",
    fragment: `replay=${linkData("seed 1\n")}`,
    why: 'line 1: a replay begins "minigame replay 1"',
  },
  {
    name: "frames going backwards",
    fragment: `replay=${linkData(kHeader + "5 Enter\n3\n")}`,
    why: "line 5: frames go backwards",
  },
  {
    name: "markup as a key",
    fragment: `replay=${linkData(kHeader + '0 <img src=x onerror="window.ran=1">\n')}`,
    why: "line 4: no key is called <img",
  },
];

describe("a link with a replay", { timeout: kTestTimeoutMs }, () => {
  const web = serveAndBrowse();

  test("plays it as the desktop does, and its button lets the player play", async () => {
    const desktop = desktopFrames(kReplay, 1, kMoments);
    const wanted = Object.keys(kMoments).map((name) =>
      pictureHash(desktop[name]),
    );
    const data = linkData(kReplay);
    const page = await openTraced(
      web.browser,
      `${web.server.url}#replay=${data}`,
    );
    await waitInPage(
      page,
      (end) => window.pictures.at(-1) === end,
      30000,
      wanted.at(-1),
    );
    const shown = await page.evaluate(() => window.pictures);
    let at = 0;
    const seen = wanted.filter((hash) => (at = shown.indexOf(hash, at)) >= 0);
    assert.deepEqual(seen, wanted, "the desktop's pictures, in their order");
    assert.deepEqual(await replayLine(page), {
      shown: true,
      text: "共有されたゲームを再生しています。キーはリンクのものです。",
      playYourself: true,
      markup: 0,
    });

    await Promise.all([page.waitForNavigation(), page.click("#play-yourself")]);
    assert.equal(await page.evaluate(() => location.href), web.server.url);
    assert.equal((await replayLine(page)).shown, false);
    await playerPlays(page);
    assertNeverSent(web.server, data);
  });
});

describe(
  "a link with anything else after the #",
  { timeout: kTestTimeoutMs },
  () => {
    const web = serveAndBrowse();

    for (const { name, fragment, why } of kBadFragments) {
      test(`says so and plays as usual: ${name}`, async () => {
        const page = await openTraced(
          web.browser,
          `${web.server.url}#${fragment}`,
        );
        await waitInPage(
          page,
          () => !document.getElementById("replay-line").hidden,
          10000,
        );
        assert.deepEqual(await replayLine(page), {
          shown: true,
          text: kRefused(why),
          playYourself: false,
          markup: 0,
        });
        const notes = await page.evaluate(() => window.notes);
        assert.ok(
          notes.some((note) =>
            note.includes(`the link's replay is not played: ${why}`),
          ),
          notes.join("\n"),
        );
        await playerPlays(page);
        assert.equal(await page.evaluate(() => window.ran), undefined);
        assertNeverSent(
          web.server,
          fragment.slice("replay=".length) || fragment,
        );
      });
    }
  },
);

// The clipboard takes the link, or refuses it and the page shows it.
const kClipboards = [
  {
    name: "the clipboard",
    refuse: false,
    link: (page) => page.evaluate(() => navigator.clipboard.readText()),
  },
  {
    name: "the page, the clipboard refused",
    refuse: true,
    link: (page) =>
      page.evaluate(() => {
        const field = document.getElementById("shared-field");
        const input = document.getElementById("shared-link");
        return !field.hidden && document.activeElement === input
          ? input.value
          : null;
      }),
  },
];

describe("the share button", { timeout: kTestTimeoutMs }, () => {
  const web = serveAndBrowse();

  for (const { name, refuse, link } of kClipboards) {
    test(`gives through ${name} a link that plays the game just played`, async () => {
      const context = web.browser.defaultBrowserContext();
      await context.overridePermissions(new URL(web.server.url).origin, [
        "clipboard-read",
        "clipboard-write",
        "clipboard-sanitized-write",
      ]);
      const page = await openTraced(web.browser, web.server.url);
      if (refuse) {
        await page.evaluate(() => {
          navigator.clipboard.writeText = () =>
            Promise.reject(new DOMException("refused", "NotAllowedError"));
        });
      }
      await waitInPage(page, `(${menuShown})() && (${asleep})()`, 10000);
      const hidden = () => document.querySelector("#keys .share").hidden;
      assert.equal(
        await page.evaluate(hidden),
        true,
        "no share button before a game",
      );

      // A game of a few seconds: the clock's every change is a picture.
      const played = (more) =>
        page
          .evaluate((n) => window.pictures.length + n, more)
          .then((count) =>
            waitInPage(page, (n) => window.pictures.length >= n, 10000, count),
          );
      await page.keyboard.press("Enter");
      let left = await waitForProbe(page, starLeft, (x) => x < 640, 10000);
      for (let step = 1; step <= 3; ++step) {
        await played(40);
        await page.keyboard.press("ArrowRight");
        left = await waitForProbe(
          page,
          starLeft,
          (x, from) => x > from,
          5000,
          left,
        );
      }
      await played(40);
      assert.equal(
        await page.evaluate(hidden),
        true,
        "no share button during the game",
      );
      await page.keyboard.press("Escape");
      await waitInPage(page, `(${menuShown})() && (${asleep})()`, 10000);
      await waitInPage(
        page,
        () => !document.querySelector("#keys .share").hidden,
        5000,
      );
      assert.equal(
        await page.evaluate(
          () => document.querySelector("#keys .share").textContent,
        ),
        "このゲームを共有",
      );

      await page.click("#keys .share");
      await waitInPage(
        page,
        () => !document.getElementById("shared").hidden,
        5000,
      );
      const shared = await link(page);
      const pictures = await page.evaluate(() => window.pictures);
      assert.match(
        shared ?? "",
        /^http:\/\/127\.0\.0\.1:\d+\/#replay=[A-Za-z0-9_-]+$/,
      );
      assert.ok(shared.startsWith(web.server.url), shared);
      assert.equal(
        await page.evaluate(
          () => document.getElementById("shared-text").textContent,
        ),
        refuse
          ? ""
          : "リンクをコピーしました。貼り付けて、このゲームを共有できます。",
      );
      await page.close(); // and with it the game's one-instance lock

      const replay = await openTraced(web.browser, shared);
      await waitInPage(
        replay,
        (count, last) =>
          window.pictures.length >= count && window.pictures.at(-1) === last,
        30000,
        pictures.length,
        pictures.at(-1),
      );
      assert.deepEqual(await replay.evaluate(() => window.pictures), pictures);
      assert.equal((await replayLine(replay)).playYourself, true);
      assertNeverSent(web.server, shared.split("#replay=")[1]);
    });
  }
});
