// The page around the game: one tab at a time, keys that do not scroll it,
// a canvas given back blank drawn again, and one clear line for every way
// the game cannot start.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {canvasPixels, frameCount, recordFrames, serveAndBrowse, starLeft, waitForPicture,
        waitForProbe, waitForSleepingMenu, waitInPage, kTestTimeoutMs} from './support.mjs';

const kRefused = 'already running in another tab';

// The page's one line, once shown, and whether the canvas is out of sight.
async function message(page) {
  await waitInPage(page, () => !document.getElementById('message').hidden, 10000);
  return page.evaluate(() => ({
    text: document.getElementById('message').textContent,
    canvasHidden: document.getElementById('screen').hidden,
  }));
}

describe('the page', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();

  test('a second tab is refused, and plays after a reload once the first is closed',
       async () => {
    const first = await web.browser.newPage();
    await recordFrames(first);
    await first.goto(web.server.url);
    await waitInPage(first, () => window.frameTimes.length > 0, 10000);

    const second = await web.browser.newPage();
    await recordFrames(second);
    await second.goto(web.server.url);
    assert.deepEqual(await message(second), {text: kRefused, canvasHidden: true});
    assert.equal(await frameCount(second), 0);
    assert.ok(await frameCount(first) > 0);

    await first.close();
    // The browser ends the closed page's hold on the lock once it has torn
    // the page down, which may be after close() returns.
    await waitInPage(second, async () => (await navigator.locks.query()).held.length === 0, 5000);
    await second.reload();
    await waitForSleepingMenu(second);
    assert.equal(await second.evaluate(() => document.getElementById('message').hidden), true);
    await second.keyboard.press('Enter');
    await waitForProbe(second, starLeft, (left) => left < 640, 5000);
    await second.close();
  });

  test('the arrow keys do not scroll the page, which other keys do', async () => {
    const page = await web.browser.newPage();
    await page.setViewport({width: 400, height: 300});
    await recordFrames(page);
    await page.goto(web.server.url);
    await waitForSleepingMenu(page);
    // Taller than the window, as a page that embeds the game may be.
    await page.evaluate(() => {
      document.body.insertAdjacentHTML('beforeend', '<div style="height: 2000px"></div>');
    });
    for (const key of ['ArrowDown', 'ArrowRight', 'ArrowDown', 'ArrowUp', 'ArrowLeft']) {
      await page.keyboard.press(key);
    }
    // A scroll would have begun within a few of the page's animation frames.
    await waitInPage(page, (n) => window.animationFrameTimes.length > n + 5, 5000,
                     await page.evaluate(() => window.animationFrameTimes.length));
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0]);
    // The page can scroll: a key the game does not read does it.
    await page.keyboard.press('PageDown');
    await waitInPage(page, () => scrollY > 0, 5000);
    await page.close();
  });

  // A browser that dropped a canvas's context (a lost GPU, memory taken
  // back from a tab in the background) gives it back blank and says so with
  // a contextrestored event; the game then draws its whole picture again,
  // even one that stands still. Headless Chromium cannot be made to drop a
  // 2d context, so the test blanks the canvas and sends the event itself.
  test('a canvas given back blank shows the whole picture again', async () => {
    const page = await web.browser.newPage();
    await recordFrames(page);
    await page.goto(web.server.url);
    // The menu stands still: it sleeps after a frame that put nothing.
    await waitForSleepingMenu(page);
    const menu = await canvasPixels(page);
    const blanked = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const context = canvas.getContext('2d');
      context.clearRect(0, 0, canvas.width, canvas.height);
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
      canvas.dispatchEvent(new Event('contextrestored'));
      return pixels.every((byte) => byte === 0);
    });
    assert.ok(blanked, 'the canvas was blanked');
    await waitForPicture(page, menu, 5000);
    await page.close();
  });

  const kFailures = [
    {
      what: 'no WebAssembly',
      breakIt: () => { delete window.WebAssembly; },
      line: 'This browser cannot run the game: it has no WebAssembly.',
    },
    {
      what: 'no canvas to draw on',
      breakIt: () => { HTMLCanvasElement.prototype.getContext = () => null; },
      line: 'This browser cannot run the game: it cannot draw on a canvas.',
    },
    {
      what: 'the game\'s script not loading',
      blocked: 'index.js',
      line: /^The game could not be loaded from .*index\.js\.$/,
    },
    {
      what: 'the game\'s WebAssembly not loading',
      blocked: 'index.wasm',
      line: /^The game could not be loaded from index\.wasm \(.+\)\.$/,
    },
  ];
  for (const {what, breakIt, blocked, line} of kFailures) {
    test(`with ${what} the page says so in one line`, async () => {
      // A first visit: no worker of an earlier test's serves the files.
      const visitor = await web.browser.createBrowserContext();
      const page = await visitor.newPage();
      if (breakIt) {
        await page.evaluateOnNewDocument(breakIt);
      }
      if (blocked) {
        await page.setRequestInterception(true);
        page.on('request', (request) => {
          if (request.url().endsWith(`/${blocked}`)) {
            request.abort();
          } else {
            request.continue();
          }
        });
      }
      await page.goto(web.server.url);
      const shown = await message(page);
      assert.equal(shown.canvasHidden, true);
      if (line instanceof RegExp) {
        assert.match(shown.text, line);
      } else {
        assert.equal(shown.text, line);
      }
      await visitor.close();
    });
  }
});
