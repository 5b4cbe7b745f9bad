// The frame clock in a real browser: one frame at each animation frame
// while the picture moves; animation frames asked for only then, and no
// frame at all while it stands; and a hidden page that stands still, lets
// go of the keys and goes on without a burst.
import assert from 'node:assert/strict';
import {setTimeout as sleep} from 'node:timers/promises';
import {describe, test} from 'node:test';

import {frameCount, recordFrames, serveAndBrowse, starLeft, waitForSleepingMenu, waitInPage,
        kTestTimeoutMs} from './support.mjs';

// Animation frames counted, five seconds' worth, and how long they may take
// to come on a busy machine.
const kAnimationFramesCounted = 300;
const kCountedLimitMs = 30000;

async function hide(browser, page) {
  const other = await browser.newPage();
  await other.bringToFront();
  await waitInPage(page, () => document.visibilityState === 'hidden', 5000);
  return other;
}

describe('the frame clock', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();

  // The browser's animation frames come at 60 Hz here, but a machine short
  // of time drops some of them: on the game screen, whose picture moves, the
  // game is held to the frames there were, one in each. (A still picture
  // sleeps instead, below.) How far apart they come is the browser's to
  // say: Chromium's are 16.666 ms apart, a little more often than the
  // game's 60 a second, so that once in some 25,000 one comes more than a
  // quarter of a frame early for the game's schedule and is left out, as
  // every other one is at 120 Hz.
  test('shows one frame at each of 300 animation frames, none doubled, at most one left out',
       async () => {
    const page = await web.browser.newPage();
    await recordFrames(page);
    // The frames shown so far, at each animation frame: this page's
    // callbacks come before the game's in every one.
    await page.evaluateOnNewDocument(() => {
      window.shownAtAnimationFrames = [];
      const step = () => {
        window.shownAtAnimationFrames.push(window.frameTimes.length);
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    await page.goto(web.server.url);
    await waitForSleepingMenu(page);
    await page.keyboard.press('Enter');
    // From a while after the picture began to move: the frame that began it
    // was woken by the key, and came before its animation frame.
    await waitInPage(page, () => window.framePuts.slice(-30).every((n) => n > 0), 5000);
    const from = await page.evaluate(() => window.shownAtAnimationFrames.length - 1);
    await waitInPage(page, (end) => window.shownAtAnimationFrames.length > end, kCountedLimitMs,
                     from + kAnimationFramesCounted);
    const shown = await page.evaluate(
        (start, end) => window.shownAtAnimationFrames.slice(start, end), from,
        from + kAnimationFramesCounted + 1);
    const each = shown.slice(1).map((n, i) => n - shown[i]);
    const doubled = each.filter((n) => n > 1).length;
    const leftOut = each.filter((n) => n === 0).length;
    assert.equal(doubled, 0, `${doubled} animation frames showed more than one frame`);
    assert.ok(leftOut <= 1, `${leftOut} animation frames showed no frame`);
    await page.close();
  });

  // A still picture sleeps until something happens: asking for animation
  // frames would keep the browser's renderer and compositor busy every
  // refresh.
  test('asks for animation frames only while the picture moves, and shows none while it stands',
       async () => {
    const page = await web.browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.asked = 0;
      window.shown = [];  // the rectangles each frame put
      const request = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => {
        ++window.asked;
        return request(callback);
      };
      window.Module = {onFrame: (rectangles) => window.shown.push(rectangles)};
    });
    await page.goto(web.server.url);
    await waitForSleepingMenu(page);
    const count = () => page.evaluate(() => ({asked: window.asked, frames: window.shown.length,
                                              puts: window.shown.filter((n) => n > 0).length}));
    const during = async (ms) => {
      const from = await count();
      await sleep(ms);
      const to = await count();
      return {asked: to.asked - from.asked, frames: to.frames - from.frames,
              puts: to.puts - from.puts};
    };
    const menu = await during(1000);
    assert.deepEqual(menu, {asked: 0, frames: 0, puts: 0}, 'on the still menu');

    await page.keyboard.press('Enter');
    await waitInPage(page, () => window.shown.at(-1) > 0, 5000);
    const game = await during(1000);
    assert.equal(game.puts, game.frames, 'every frame of the game screen changes the picture');
    // One each frame, and one more for a frame whose animation frame came
    // too early for it.
    assert.ok(game.asked >= game.frames - 1 && game.asked <= game.frames + 3,
              `${game.asked} animation frames asked for in ${game.frames} frames`);
    await page.close();
  });

  test('a hidden page shows no frame, and then goes on at the same rate', async () => {
    const page = await web.browser.newPage();
    await recordFrames(page);
    await page.goto(web.server.url);
    await waitForSleepingMenu(page);
    await page.keyboard.press('Enter');  // into the game, whose clock runs by frames

    const other = await hide(web.browser, page);
    const hiddenAt = await frameCount(page);
    await sleep(1000);
    // A frame under way when the page was hidden may still be shown.
    assert.ok(await frameCount(page) - hiddenAt <= 1, 'frames while hidden');

    await page.bringToFront();
    await waitInPage(page, (n) => window.frameTimes.length > n + 1, 5000, hiddenAt + 1);
    const back = await page.evaluate(() => window.frameTimes.at(-1));
    await waitInPage(page, (end) => window.animationFrameTimes.at(-1) > end, 5000, back + 1000);
    const {inFirstSecond, animationFrames} = await page.evaluate((start) => {
      const within = (t) => t > start && t <= start + 1000;
      return {inFirstSecond: window.frameTimes.filter(within).length,
              animationFrames: window.animationFrameTimes.filter(within).length};
    }, back);
    // No catch-up for the time it was hidden: one frame at each animation
    // frame the browser ran.
    assert.ok(Math.abs(inFirstSecond - animationFrames) <= 2,
              `${inFirstSecond} frames in the first second back, in ${animationFrames} animation ` +
              'frames');
    await other.close();
    await page.close();
  });

  test('a key held when the page is hidden is let go', async () => {
    const page = await web.browser.newPage();
    await recordFrames(page);
    await page.goto(web.server.url);
    await waitInPage(page, () => window.frameTimes.length > 0, 10000);
    await page.keyboard.press('Enter');
    await waitInPage(page, (f) => new Function(`return (${f})()`)() < 640, 10000, `${starLeft}`);
    const start = await page.evaluate(starLeft);
    await page.keyboard.down('ArrowLeft');
    await waitInPage(page, (f, x) => new Function(`return (${f})()`)() < x, 5000, `${starLeft}`,
                     start);
    const other = await hide(web.browser, page);
    // Where the star stood when the page was hidden: hiding takes the
    // browser a while, in which the held key may have begun a further move.
    const moved = start - await page.evaluate(starLeft);
    await page.bringToFront();
    const back = await frameCount(page);
    await waitInPage(page, (n) => window.frameTimes.length > n + 60, 5000, back);
    // The move under way ends on the next column; a key still held would
    // have walked the star 2 pixels a frame on to the wall.
    const left = await page.evaluate(starLeft);
    assert.equal(left, start - Math.ceil(moved / 32) * 32, `${moved} pixels moved when hidden`);
    await waitInPage(page, (n) => window.frameTimes.length > n + 30, 5000, back + 60);
    assert.equal(await page.evaluate(starLeft), left);
    await page.keyboard.up('ArrowLeft');
    await other.close();
    await page.close();
  });
});
