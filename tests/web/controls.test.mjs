// The page's own controls: a paused page says so and goes on at one click,
// tap or key; the full-screen button enters and leaves full screen.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {frameCount, kPhones, kTestTimeoutMs, openPage, serveAndBrowse, starLeft, waitForFrames,
        waitForProbe, waitInPage} from './support.mjs';

const kPausedLine = 'Paused: click, tap or press a key to go on';

// The paused notice's text and its box, or null while it is not shown.
function pausedNotice() {
  const notice = document.getElementById('paused');
  if (notice.getClientRects().length === 0) {
    return null;
  }
  const box = notice.getBoundingClientRect();
  return {text: notice.textContent, x: box.x + box.width / 2, y: box.y + box.height / 2,
          coversCanvas: document.elementFromPoint(innerWidth / 2, box.y + 5) === notice};
}

describe('the page\'s controls', {timeout: kTestTimeoutMs}, () => {
  // A browser in English: the page's texts are the game's language's.
  const web = serveAndBrowse({languages: 'en-US,en'});

  const kWaysOn = [
    {what: 'a click', viewport: {width: 1000, height: 700},
     goOn: (page, {x, y}) => page.mouse.click(x, y)},
    {what: 'a tap', viewport: kPhones.portrait,
     goOn: (page, {x, y}) => page.touchscreen.tap(x, y)},
    {what: 'a key', viewport: {width: 1000, height: 700},
     goOn: (page) => page.keyboard.press('ShiftLeft')},
  ];
  // On the game screen, whose frames would run on: the still menu's stop
  // anyway.
  for (const {what, viewport, goOn} of kWaysOn) {
    test(`a page that loses focus is paused until ${what}`, async () => {
      const page = await openPage(web.browser, web.server.url, {viewport});
      await page.keyboard.press('Enter');
      await waitForProbe(page, starLeft, (left) => left < 640, 5000);
      assert.equal(await page.evaluate(pausedNotice), null);
      // Headless Chromium keeps its pages focused whatever else opens, so
      // the window is sent the blur a browser sends when another window
      // takes the keyboard.
      await page.evaluate(() => window.dispatchEvent(new Event('blur')));
      await waitInPage(page, `(${pausedNotice})() !== null`, 5000);
      const notice = await page.evaluate(pausedNotice);
      assert.equal(notice.text, kPausedLine);
      assert.ok(notice.coversCanvas, 'the notice lies over the picture');
      // A frame under way when the page lost focus may still be shown.
      const pausedAt = await frameCount(page) + 1;
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.ok(await frameCount(page) <= pausedAt, 'the picture stands still');

      await goOn(page, notice);
      await waitInPage(page, `(${pausedNotice})() === null`, 5000);
      await waitForFrames(page, 10);
      await page.close();
    });
  }

  test('the full-screen button enters and leaves full screen; the keys stay the game\'s',
       async () => {
    const page = await openPage(web.browser, web.server.url,
                                {viewport: {width: 1000, height: 700}});
    const button = await page.$('#keys .fullscreen');
    await button.click();
    await waitInPage(page, () => document.fullscreenElement === document.documentElement, 5000);
    // The page relabels the button in its fullscreenchange handler, which
    // runs after the element is set.
    await waitInPage(page, (b) => b.textContent === 'Leave full screen', 5000, button);
    // Enter and Space go to the game, not to the button just clicked.
    await page.keyboard.press('Space');
    await page.keyboard.press('Enter');
    await waitForProbe(page, starLeft, (left) => left < 640, 5000);
    assert.equal(await page.evaluate(() => document.fullscreenElement !== null), true);
    await button.click();
    await waitInPage(page, () => document.fullscreenElement === null, 5000);
    await waitInPage(page, (b) => b.textContent === 'Full screen', 5000, button);
    await page.close();
  });

  test('F11 is left to the browser, the game\'s keys are not', async () => {
    const page = await openPage(web.browser, web.server.url,
                                {viewport: {width: 1000, height: 700}});
    await page.evaluate(() => {
      window.prevented = {};
      window.addEventListener('keydown', (event) => {
        window.prevented[event.code] = event.defaultPrevented;
      });
    });
    for (const key of ['F11', 'ArrowDown', 'Enter']) {
      await page.keyboard.press(key);
    }
    assert.deepEqual(await page.evaluate(() => window.prevented),
                     {F11: false, ArrowDown: true, Enter: true});
    await page.close();
  });
});
