// The page on a phone: touch buttons that play the game as the keys do,
// several fingers at once, a canvas that takes the screen in either
// orientation with the buttons still on it, and nothing else under a finger.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {cursorEntry, kPhones, kTestTimeoutMs, menuShown, openPage, serveAndBrowse, starLeft,
        waitForFrames, waitForProbe} from './support.mjs';

const kStarColumnPx = 32;

// The centre of the touch button for a KeyboardEvent.code.
async function buttonAt(page, code) {
  const box = await (await page.$(`[data-code="${code}"]`)).boundingBox();
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

async function tap(page, code) {
  const {x, y} = await buttonAt(page, code);
  await page.touchscreen.tap(x, y);
}

async function touchStart(page, code) {
  const {x, y} = await buttonAt(page, code);
  return page.touchscreen.touchStart(x, y);
}

describe('touch', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();

  test('taps on the buttons move the cursor, open the game and walk the star', async () => {
    const page = await openPage(web.browser, web.server.url, {viewport: kPhones.portrait});
    await waitForProbe(page, cursorEntry, (entry) => entry === 0, 5000);
    await tap(page, 'ArrowDown');
    await waitForProbe(page, cursorEntry, (entry) => entry === 1, 5000);
    await tap(page, 'ArrowUp');
    await waitForProbe(page, cursorEntry, (entry) => entry === 0, 5000);
    await tap(page, 'Enter');
    const start = await waitForProbe(page, starLeft, (left) => left < 640, 5000);

    const right = await touchStart(page, 'ArrowRight');
    await waitForProbe(page, starLeft, (left, from) => left >= from, 5000, start + kStarColumnPx);
    await right.end();
    // The move under way ends on its column, and the star stands there.
    const stopped = await waitForProbe(
        page, starLeft, (left, from, column) => left > from && (left - from) % column === 0, 5000,
        start, kStarColumnPx);
    await waitForFrames(page, 30);
    assert.equal(await page.evaluate(starLeft), stopped);
    await page.close();
  });

  test('a second finger plays while the first holds its button', async () => {
    const page = await openPage(web.browser, web.server.url, {viewport: kPhones.landscape});
    await tap(page, 'Enter');
    const start = await waitForProbe(page, starLeft, (left) => left < 640, 5000);
    const right = await touchStart(page, 'ArrowRight');
    const walked = await waitForProbe(page, starLeft, (left, from) => left > from, 5000, start);
    // Enter means nothing in the game: the first finger still walks the star.
    const enter = await touchStart(page, 'Enter');
    await enter.end();
    await waitForProbe(page, starLeft, (left, to) => left >= to, 5000, walked + 2 * kStarColumnPx);
    // Esc, tapped while → is held, leaves the game.
    await tap(page, 'Escape');
    await waitForProbe(page, menuShown, (shown) => shown, 5000);
    await right.end();
    await page.close();
  });

  // A whole step of device pixels where one takes 90 % of the limiting side
  // (two at 430 x 932 is 426.7 of 430), else the largest size that fits.
  const kScreens = [
    {what: 'a 390 x 844 phone upright', viewport: kPhones.portrait, crisp: false},
    {what: 'a 390 x 844 phone on its side', viewport: kPhones.landscape, crisp: false},
    {what: 'a 430 x 932 phone upright',
     viewport: {...kPhones.portrait, width: 430, height: 932}, crisp: true},
    {what: 'a 430 x 932 phone on its side',
     viewport: {...kPhones.landscape, width: 932, height: 430}, crisp: false},
  ];
  for (const {what, viewport, crisp} of kScreens) {
    test(`on ${what} the canvas takes 90 % of the limiting side, beside every button`,
         async () => {
      const page = await openPage(web.browser, web.server.url, {viewport});
      const layout = await page.evaluate(() => {
        const box = (element) => {
          const r = element.getBoundingClientRect();
          return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
        };
        const canvas = document.getElementById('screen');
        return {
          canvas: box(canvas),
          buttons: [...document.querySelectorAll('#pad button, #actions button')]
                       .filter((b) => !b.hidden).map(box),
          rendering: getComputedStyle(canvas).imageRendering,
          ratio: devicePixelRatio,
          width: innerWidth,
          height: innerHeight,
        };
      });
      const {canvas, buttons} = layout;
      const landscape = layout.width > layout.height;
      const share = landscape ? (canvas.bottom - canvas.top) / layout.height
                              : (canvas.right - canvas.left) / layout.width;
      assert.ok(share >= 0.9, `the canvas takes ${(share * 100).toFixed(1)} %`);
      assert.equal(layout.rendering, 'pixelated');
      const devicePx = (canvas.right - canvas.left) * layout.ratio;
      assert.equal(Math.abs(devicePx / 640 - Math.round(devicePx / 640)) < 1e-3, crisp,
                   `${devicePx} device pixels across`);
      assert.equal(buttons.length, 8);  // the pad's four, Enter, Esc, full screen, language
      const inside = (b) => b.left >= -0.5 && b.top >= -0.5 && b.right <= layout.width + 0.5 &&
                            b.bottom <= layout.height + 0.5;
      const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 ||
                              a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
      assert.ok(inside(canvas), 'the canvas is on screen');
      for (const button of buttons) {
        assert.ok(inside(button), `a button at ${JSON.stringify(button)} is on screen`);
        assert.ok(apart(button, canvas), `a button at ${JSON.stringify(button)} covers the canvas`);
      }
      await page.close();
    });
  }

  test('under a finger nothing scrolls, zooms, selects or opens a menu', async () => {
    const page = await openPage(web.browser, web.server.url, {viewport: kPhones.portrait});
    await tap(page, 'ArrowDown');
    await tap(page, 'Enter');
    const guards = await page.evaluate(() => {
      const style = getComputedStyle(document.body);
      const menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
      document.querySelector('[data-code="Enter"]').dispatchEvent(menu);
      const root = document.scrollingElement;
      return {
        overflows: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth,
        touchAction: style.touchAction,
        userSelect: style.userSelect,
        menuCancelled: menu.defaultPrevented,
        selected: getSelection().toString(),
      };
    });
    assert.deepEqual(guards, {overflows: false, touchAction: 'none', userSelect: 'none',
                              menuCancelled: true, selected: ''});
    await page.close();
  });

  test('without touch there are no buttons and the keys line is shown', async () => {
    const page = await openPage(web.browser, web.server.url,
                                {viewport: {width: 1000, height: 700}});
    const shown = await page.evaluate(() => ['pad', 'actions', 'keys'].map(
        (id) => document.getElementById(id).getClientRects().length > 0));
    assert.deepEqual(shown, [false, false, true]);
    await page.close();
  });
});
