// The page's speed control: a slower speed shows one frame at every second
// animation frame at half speed, the game's frames the same, only slower;
// the choice is kept for the next visit, as the language's is.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';

import {kTestTimeoutMs, openPage, serveAndBrowse, starLeft, waitForProbe, waitInPage}
  from './support.mjs';

// Game frames shown per animation frame over the next n animation frames
// of a moving picture.
async function framesPerAnimationFrame(page, n) {
  const from = await page.evaluate(() => window.animationFrameTimes.length);
  await waitInPage(page, (end) => window.animationFrameTimes.length >= end, 30000, from + n + 1);
  return page.evaluate((first, count) => {
    const start = window.animationFrameTimes[first];
    const end = window.animationFrameTimes[first + count];
    const shown = window.frameTimes.filter((t) => t >= start && t < end).length;
    return shown / count;
  }, from, n);
}

function speedControl() {
  const control = document.querySelector('#keys .speed');
  return {
    shown: !control.closest('label').hidden,
    options: [...control.options].map((option) => option.textContent),
    chosen: control.value,
    label: control.closest('label').textContent.trim().split(' ')[0],
  };
}

describe('the page\'s speed', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();

  test('half speed shows a frame at every second animation frame, kept for the next visit',
       async () => {
    const page = await openPage(web.browser, web.server.url);
    assert.deepEqual(await page.evaluate(speedControl),
                     {shown: true, options: ['100 %', '75 %', '50 %'], chosen: '100', label: '速さ'});
    await page.keyboard.press('Enter');
    await waitForProbe(page, starLeft, (left) => left < 640, 5000);
    const full = await framesPerAnimationFrame(page, 120);
    assert.ok(Math.abs(full - 1) <= 0.05, `${full} frames an animation frame at full speed`);

    await page.select('#keys .speed', '50');
    await framesPerAnimationFrame(page, 4);  // the frame that was due goes by
    const half = await framesPerAnimationFrame(page, 120);
    assert.ok(Math.abs(half - 0.5) <= 0.05, `${half} frames an animation frame at half speed`);
    // The keys are still the game's, not the control's.
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true);

    await page.reload();
    await waitInPage(page, () => window.frameTimes.length > 0, 10000);
    assert.equal((await page.evaluate(speedControl)).chosen, '50');
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).sort()),
                     ['io.github.minigame.minigame.speed']);
    await page.close();
  });
});
