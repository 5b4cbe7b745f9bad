// The frame clock in a real browser: 60 frames a second from animation
// frames, and a hidden page that stands still and goes on without a burst.
import assert from 'node:assert/strict';
import {setTimeout as sleep} from 'node:timers/promises';
import {after, before, describe, test} from 'node:test';

import {frameCount, launchBrowser, recordFrames, shippedSite, startServer,
        waitInPage} from './support.mjs';

const kFramesPerSecond = 60;
const kMeasuredMs = 5000;
const kTolerance = 0.005;

describe('the frame clock', () => {
  let server;
  let browser;

  before(async () => {
    server = await startServer(shippedSite);
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('shows 60 frames a second, within 0.5 % over 5 s', async () => {
    const page = await browser.newPage();
    await recordFrames(page);
    await page.goto(server.url);
    await waitInPage(page, () => window.frameTimes.length > 30, 10000);
    const from = await page.evaluate(() => window.frameTimes.at(-1));
    await waitInPage(page, (end) => window.frameTimes.at(-1) >= end, kMeasuredMs + 2000,
                     from + kMeasuredMs);
    const times = await page.evaluate((start) => window.frameTimes.filter((t) => t >= start),
                                      from);
    const rate = (times.length - 1) * 1000 / (times.at(-1) - times[0]);
    assert.ok(Math.abs(rate - kFramesPerSecond) <= kFramesPerSecond * kTolerance,
              `${rate.toFixed(3)} frames per second`);
    await page.close();
  });

  test('a hidden page shows no frame, and then goes on at the same rate', async () => {
    const page = await browser.newPage();
    await recordFrames(page);
    await page.goto(server.url);
    await page.keyboard.press('Enter');  // into the game, whose clock runs by frames
    await waitInPage(page, () => window.frameTimes.length > 30, 10000);

    const other = await browser.newPage();
    await other.bringToFront();
    await waitInPage(page, () => document.visibilityState === 'hidden', 5000);
    const hiddenAt = await frameCount(page);
    await sleep(1000);
    // A frame under way when the page was hidden may still be shown.
    assert.ok(await frameCount(page) - hiddenAt <= 1, 'frames while hidden');

    await page.bringToFront();
    await waitInPage(page, (n) => window.frameTimes.length > n + 1, 5000, hiddenAt + 1);
    const back = await page.evaluate(() => window.frameTimes.at(-1));
    await sleep(1000);
    const inFirstSecond = await page.evaluate(
        (start) => window.frameTimes.filter((t) => t > start && t <= start + 1000).length, back);
    // No catch-up for the time it was hidden: a second holds 60 frames.
    assert.ok(inFirstSecond <= kFramesPerSecond + 1 && inFirstSecond >= kFramesPerSecond - 3,
              `${inFirstSecond} frames in the first second back`);
    await other.close();
    await page.close();
  });
});
