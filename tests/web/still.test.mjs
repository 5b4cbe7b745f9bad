// A still screen costs the page nothing: once the title menu has shown
// nothing new, the page runs no frame and asks the browser for no animation
// frame and no timer until something happens. A key or a tap on a touch
// button wakes it, and what woke it shows in the first frame after; a pad
// plugged in wakes it too, and while a pad is plugged in the still menu runs
// every frame, on timers, since only reading the pads sees what a pad does.
import assert from 'node:assert/strict';
import {setTimeout as sleep} from 'node:timers/promises';
import {describe, test} from 'node:test';

import {asleep, cursorEntry, kPhones, kTestTimeoutMs, serveAndBrowse, stubGamepads,
        waitForProbe, waitForSleepingMenu, waitInPage} from './support.mjs';

const kDpadDown = 13;
const kNothing = {frames: 0, puts: 0, animationFrames: 0, timers: 0};

// Run in the page ahead of its scripts: window.shown gets the rectangles
// each frame put, window.asked counts the animation frames and the timers
// the page asks for. No loop of animation frames of the test's own.
function countWakeUps() {
  window.shown = [];
  window.asked = {animationFrames: 0, timers: 0};
  window.Module = {onFrame: (rectangles) => window.shown.push(rectangles)};
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    ++window.asked.animationFrames;
    return request(callback);
  };
  for (const name of ['setTimeout', 'setInterval']) {
    const set = window[name].bind(window);
    window[name] = (...args) => {
      ++window.asked.timers;
      return set(...args);
    };
  }
}

// The page's frames so far, the ones of them that put anything, and what it
// asked for.
function counts(page) {
  return page.evaluate(() => ({
    frames: window.shown.length, puts: window.shown.filter((n) => n > 0).length,
    ...window.asked,
  }));
}

function difference(to, from) {
  return Object.fromEntries(Object.keys(to).map((what) => [what, to[what] - from[what]]));
}

// What came over a span of ms.
async function during(page, ms) {
  const from = await counts(page);
  await sleep(ms);
  return difference(await counts(page), from);
}

// Waits until the page has shown n frames, asking it from outside: a wait
// in the page would ask for animation frames or timers of its own.
async function waitForShown(page, n, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (await page.evaluate(() => window.shown.length) < n) {
    if (Date.now() > deadline) {
      throw new Error(`fewer than ${n} frames shown within ${timeoutMs} ms`);
    }
    await sleep(10);
  }
}

// The rectangles each frame put since the page had shown n frames.
function shownSince(page, n) {
  return page.evaluate((from) => window.shown.slice(from), n);
}

async function tapButton(page, code) {
  const box = await (await page.$(`[data-code="${code}"]`)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

describe('a still screen', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();

  // A page on the menu, asleep, with the keyboard (so that nothing but what
  // the test does wakes it).
  async function open({viewport = {width: 1000, height: 700}, before = null} = {}) {
    const page = await web.browser.newPage();
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(countWakeUps);
    if (before) {
      await page.evaluateOnNewDocument(before);
    }
    await page.goto(web.server.url);
    await waitForSleepingMenu(page);
    assert.equal(await page.evaluate(() => document.getElementById('paused').hidden), true);
    return page;
  }

  const kWakers = [
    {what: 'a key', wake: (page) => page.keyboard.press('ArrowDown')},
    {what: 'a tap on a touch button', viewport: kPhones.portrait,
     wake: (page) => tapButton(page, 'ArrowDown')},
  ];
  for (const {what, viewport, wake} of kWakers) {
    test(`the menu runs nothing until ${what}, which shows in the frame it wakes`, async () => {
      const page = await open({viewport});
      assert.deepEqual(await during(page, 1000), kNothing, 'a second of the still menu');
      const shown = await page.evaluate(() => window.shown.length);
      await wake(page);
      await waitForProbe(page, cursorEntry, (entry) => entry === 1, 5000);
      const since = await shownSince(page, shown);
      assert.ok(since[0] > 0, `the frames since put ${since.join(', ')} rectangles`);
      // And it sleeps again once it stands.
      await waitInPage(page, `(${asleep})()`, 5000);
      assert.deepEqual(await during(page, 500), kNothing, 'the menu after the change');
      await page.close();
    });
  }

  test('a pad plugged in wakes the menu, which reads it every frame until it is pulled out',
       async () => {
    const page = await open({before: stubGamepads});
    const shown = await page.evaluate(() => window.shown.length);
    // Plugged in with its d-pad held, as a browser announces a pad once a
    // button of it is pressed: the frame it wakes plays it.
    await page.evaluate((down) => window.pads.plug(0, {held: [down]}), kDpadDown);
    await waitForProbe(page, cursorEntry, (entry) => entry === 1, 5000);
    const since = await shownSince(page, shown);
    assert.ok(since[0] > 0, `the frames since put ${since.join(', ')} rectangles`);

    // Standing, it runs on, each frame woken by a timer.
    const released = await page.evaluate((down) => {
      window.pads.button(0, down, false);
      return window.shown.length;
    }, kDpadDown);
    await waitInPage(page, (n) => window.shown.length > n && window.shown.at(-1) === 0, 5000,
                     released);
    const from = await counts(page);
    await waitForShown(page, from.frames + 30, 5000);
    const running = difference(await counts(page), from);
    assert.deepEqual({puts: running.puts, animationFrames: running.animationFrames},
                     {puts: 0, animationFrames: 0}, `${running.frames} frames`);
    assert.ok(Math.abs(running.timers - running.frames) <= 1,
              `${running.timers} timers for ${running.frames} frames`);

    await page.evaluate(() => window.pads.pull(0));
    await waitInPage(page, `(${asleep})()`, 5000);
    assert.deepEqual(await during(page, 500), kNothing, 'the menu with the pad pulled out');
    await page.close();
  });

  // A frame reads the pads at its start; one plugged in later in the frame,
  // before the page goes to sleep, still wakes that sleep.
  test('a pad plugged in while the frame before a sleep runs wakes that sleep', async () => {
    const page = await open({before: stubGamepads});
    const shown = await page.evaluate(() => {
      const onFrame = window.Module.onFrame;
      window.Module.onFrame = (rectangles) => {
        window.Module.onFrame = onFrame;
        onFrame(rectangles);
        window.pads.plug(0);
      };
      // Wakes the menu for one frame, which shows nothing new.
      window.dispatchEvent(new Event('resize'));
      return window.shown.length;
    });
    // It runs every frame, reading the pad.
    await waitInPage(page, (n) => window.shown.length > n + 30, 5000, shown);
    await page.close();
  });
});
