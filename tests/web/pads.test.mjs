// Game pads through the Gamepad API, stubbed (stubGamepads):
// navigator.getGamepads gives the pads the test plugs in, in the standard
// layout, as a browser does once a pad has been touched. The desktop's
// mapping: the d-pad and the left stick are the arrows, A and Start are
// Enter, B and Back are Esc. A pad plugged in wakes the still menu, which
// then reads it every frame.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {asleep, cursorEntry, frameCount, kTestTimeoutMs, menuShown, openPage, serveAndBrowse,
        starLeft, stubGamepads, waitForFrames, waitForProbe, waitInPage} from './support.mjs';

// The standard layout's buttons.
const kA = 0;
const kB = 1;
const kBack = 8;
const kStart = 9;
const kDpadUp = 12;
const kDpadDown = 13;
const kStarColumnPx = 32;

// Holds a pad input for a few frames, then lets it go, as a press by hand.
async function press(page, slot, button) {
  await page.evaluate((s, b) => window.pads.button(s, b, true), slot, button);
  await waitForFrames(page, 3);
  await page.evaluate((s, b) => window.pads.button(s, b, false), slot, button);
  await waitForFrames(page, 3);
}

async function stick(page, slot, x, y) {
  await page.evaluate((s, sx, sy) => window.pads.stick(s, sx, sy), slot, x, y);
  await waitForFrames(page, 3);
}

describe('game pads', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();

  const kMenuButtons = [
    {what: 'the d-pad, A and B', enter: kA, back: kB},
    {what: 'Start and Back', enter: kStart, back: kBack},
  ];
  for (const {what, enter, back} of kMenuButtons) {
    test(`${what} choose, open the tutorial and go back`, async () => {
      const page = await openPage(web.browser, web.server.url, {before: stubGamepads});
      await page.evaluate(() => window.pads.plug(1));
      await press(page, 1, kDpadDown);
      await waitForProbe(page, cursorEntry, (entry) => entry === 1, 5000);
      await press(page, 1, enter);
      await waitForProbe(page, menuShown, (shown) => !shown, 5000);
      assert.equal(await page.evaluate(starLeft), 640, 'the tutorial, not the game');
      await press(page, 1, back);
      await waitForProbe(page, menuShown, (shown) => shown, 5000);
      await press(page, 1, kDpadUp);
      await waitForProbe(page, cursorEntry, (entry) => entry === 0, 5000);
      await page.close();
    });
  }

  test('the stick presses past half way and lets go below a third', async () => {
    const page = await openPage(web.browser, web.server.url, {before: stubGamepads});
    await page.evaluate(() => window.pads.plug(0));
    // Resting off centre, or pushed less than half way: nothing.
    await stick(page, 0, 0.1, 0.45);
    await waitForFrames(page, 10);
    assert.equal(await page.evaluate(cursorEntry), 0);
    // Past half way: one press, whatever the stick does until it lets go.
    await stick(page, 0, 0, 0.55);
    await waitForProbe(page, cursorEntry, (entry) => entry === 1, 5000);
    for (const y of [0.4, 0.6, 0.35, 0.9]) {
      await stick(page, 0, 0, y);
    }
    await waitForFrames(page, 10);
    assert.equal(await page.evaluate(cursorEntry), 1, 'held between a third and all the way');
    // Back below a third lets go; the next push is a new press, upward too.
    await stick(page, 0, 0, 0.3);
    await stick(page, 0, 0, -0.7);
    await waitForProbe(page, cursorEntry, (entry) => entry === 0, 5000);
    await page.close();
  });

  test('two pads play; a pad pulled out lets go, and plugged in again plays', async () => {
    const page = await openPage(web.browser, web.server.url, {before: stubGamepads});
    await page.evaluate(() => {
      window.pads.plug(0);
      window.pads.plug(2);
    });
    await press(page, 2, kA);
    const start = await waitForProbe(page, starLeft, (left) => left < 640, 5000);
    await stick(page, 0, 1, 0);
    await waitForProbe(page, starLeft, (left, to) => left >= to, 5000, start + kStarColumnPx);
    // Pulled out while pushing: the star stops on its column and stays.
    await page.evaluate(() => window.pads.pull(0));
    const stopped = await waitForProbe(
        page, starLeft, (left, from, column) => (left - from) % column === 0, 5000, start,
        kStarColumnPx);
    await waitForFrames(page, 30);
    assert.equal(await page.evaluate(starLeft), stopped);
    // Plugged in again, it plays at once.
    await page.evaluate(() => window.pads.plug(0));
    await stick(page, 0, -1, 0);
    await waitForProbe(page, starLeft, (left, to) => left <= to, 5000, stopped - kStarColumnPx);
    await page.close();
  });

  // A pad it can map plays from the frame its connection wakes, as the
  // still menu's tests show; this one is read then too.
  test('a pad the browser cannot map plays nothing, and the menu sleeps on', async () => {
    const page = await openPage(web.browser, web.server.url, {before: stubGamepads});
    const shown = await frameCount(page);
    await page.evaluate((down) => {
      window.pads.plug(0, {mapping: '', held: [down]});
      window.pads.stick(0, 0, 1);
    }, kDpadDown);
    await waitInPage(page, (n) => window.frameTimes.length > n, 5000, shown);
    await waitInPage(page, `(${asleep})()`, 5000);
    assert.equal(await page.evaluate(cursorEntry), 0);
    await page.close();
  });
});
