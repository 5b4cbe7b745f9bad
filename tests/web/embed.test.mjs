// The page as a game portal shows it: in an <iframe> on a page of another
// origin (a second port), played after a click into the frame, its keys
// kept from scrolling the portal's page, full screen offered only where the
// frame allows it, paused while the portal has the focus, and playing in a
// frame that may neither keep files (service worker) nor store anything.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {kTestTimeoutMs, menuShown, recordFrames, serveAndBrowse, starLeft, startServer,
        waitForFrames, waitForProbe, waitInPage} from './support.mjs';

// The frame at the portal page's top left, with a paragraph of the portal's
// above it and more of the portal's page below it than the window shows.
function portalPage(gameUrl, attributes) {
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A game portal</title>
<style>body { margin: 0; } iframe { display: block; width: 720px; height: 560px; border: 0; }</style>
</head><body>
<p id="portal">A game portal's own page</p>
<iframe src="${gameUrl}" ${attributes}></iframe>
<div style="height: 3000px"></div>
</body></html>
`;
}

describe('the page in a portal\'s frame', {timeout: kTestTimeoutMs}, () => {
  // A frame of an opaque origin (sandboxed without allow-same-origin)
  // fetches the game's WebAssembly across origins, as a portal's files host
  // allows.
  const web = serveAndBrowse({headers: {'Access-Control-Allow-Origin': '*'}});
  let portal;
  let portalDir;
  let pages = 0;

  before(async () => {
    portalDir = fs.mkdtempSync(path.join(os.tmpdir(), 'minigame-portal-'));
    portal = await startServer(portalDir);
  });

  after(async () => {
    await portal?.close();
    if (portalDir) {
      fs.rmSync(portalDir, {recursive: true, force: true});
    }
  });

  // Opens a portal page with the game's frame, given its attributes, and
  // waits for the game to draw in it. Each visit is a first one, in a
  // context of its own.
  async function embed(attributes) {
    const name = `portal-${++pages}.html`;
    fs.writeFileSync(path.join(portalDir, name), portalPage(web.server.url, attributes));
    const visitor = await web.browser.createBrowserContext();
    const page = await visitor.newPage();
    await page.setViewport({width: 900, height: 700});
    await recordFrames(page);
    await page.goto(portal.url + name);
    assert.notEqual(new URL(portal.url).origin, new URL(web.server.url).origin);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await waitInPage(frame, () => window.frameTimes.length > 0, 10000);
    return {page, frame};
  }

  // A click on the game's picture, as a player gives the frame the keys.
  async function clickIntoGame(page, frame) {
    const box = await (await frame.$('#screen')).boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await waitInPage(frame, () => document.hasFocus(), 5000);
  }

  async function portalScroll(page) {
    return page.evaluate(() => [scrollX, scrollY]);
  }

  test('after a click into the frame the keys play, and none of them scrolls the portal',
       async () => {
    const {page, frame} = await embed('allow="fullscreen"');
    await clickIntoGame(page, frame);
    await page.keyboard.press('Enter');
    const start = await waitForProbe(frame, starLeft, (left) => left < 640, 5000);
    assert.equal(await frame.evaluate(`(${menuShown})()`), false);
    await page.keyboard.press('ArrowLeft');
    await waitForProbe(frame, starLeft, (left, from) => left < from, 5000, start);
    for (const key of ['ArrowRight', 'ArrowDown', 'ArrowUp', 'ArrowDown', 'Escape']) {
      await page.keyboard.press(key);
    }
    await waitForProbe(frame, menuShown, (shown) => shown, 5000);
    await page.keyboard.press('Enter');
    await waitForProbe(frame, starLeft, (left) => left < 640, 5000);
    await waitForFrames(frame, 5);
    assert.deepEqual(await portalScroll(page), [0, 0]);
    // The portal's page can scroll from the frame: a key the game does not
    // read does it.
    await page.keyboard.press('PageDown');
    await waitInPage(page, () => scrollY > 0, 5000);
  });

  for (const {attributes, shown} of [{attributes: 'allow="fullscreen"', shown: true},
                                     {attributes: '', shown: false}]) {
    test(`the full-screen button is ${shown ? 'shown' : 'hidden'} in a frame ${
              attributes || 'without allow'}`, async () => {
      const {page, frame} = await embed(attributes);
      const hidden = await frame.$$eval('.fullscreen', (buttons) => buttons.map((b) => b.hidden));
      assert.equal(hidden.length, 2);
      assert.deepEqual(hidden, [!shown, !shown]);
      if (shown) {
        // And it fills the screen with the frame's page, which plays on.
        await clickIntoGame(page, frame);
        await frame.click('#keys .fullscreen');
        await waitInPage(frame, () => document.fullscreenElement === document.documentElement,
                         5000);
        await page.keyboard.press('Enter');
        await waitForProbe(frame, starLeft, (left) => left < 640, 5000);
        await waitForFrames(frame, 5);
      }
    });
  }

  test('the game pauses while the portal has the focus and goes on after a click', async () => {
    const {page, frame} = await embed('allow="fullscreen"');
    await clickIntoGame(page, frame);
    await page.keyboard.press('Enter');
    await waitForProbe(frame, starLeft, (left) => left < 640, 5000);

    await page.click('#portal');
    await waitInPage(frame, () => !document.getElementById('paused').hidden, 5000);
    // It stands still: no frame reaches the canvas while the portal's page
    // runs twenty of its own.
    const frozen = await frame.evaluate(() => window.frameTimes.length);
    await page.evaluate(() => new Promise((resolve) => {
      let left = 20;
      const step = () => (--left === 0 ? resolve() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    }));
    assert.equal(await frame.evaluate(() => window.frameTimes.length), frozen);

    await clickIntoGame(page, frame);
    await waitInPage(frame, () => document.getElementById('paused').hidden, 5000);
    await waitForFrames(frame, 10);
    const start = await frame.evaluate(`(${starLeft})()`);
    await page.keyboard.press('ArrowRight');
    await waitForProbe(frame, starLeft, (left, from) => left > from, 5000, start);
  });

  test('a frame refused a service worker and storage starts the game and plays it',
       async () => {
    // Sandboxed without allow-same-origin, the frame has an origin of its
    // own that the browser gives no storage and no worker.
    const {page, frame} = await embed('sandbox="allow-scripts"');
    const refused = await frame.evaluate(async () => {
      const refusals = [];
      try {
        window.localStorage.length;
      } catch (error) {
        refusals.push(`localStorage: ${error.name}`);
      }
      try {
        await navigator.serviceWorker.register('sw.js');
      } catch (error) {
        refusals.push(`serviceWorker: ${error.name}`);
      }
      return refusals;
    });
    assert.deepEqual(refused, ['localStorage: SecurityError', 'serviceWorker: SecurityError']);
    assert.equal(await frame.evaluate(() => document.getElementById('message').hidden), true);

    await clickIntoGame(page, frame);
    await page.keyboard.press('Enter');
    const start = await waitForProbe(frame, starLeft, (left) => left < 640, 5000);
    await page.keyboard.press('ArrowLeft');
    await waitForProbe(frame, starLeft, (left, from) => left < from, 5000, start);
  });
});
