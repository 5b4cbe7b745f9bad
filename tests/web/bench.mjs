// The page's start-up, beside an empty build's on the same page: what a
// player's browser transfers (gzip, as the test server sends it) and the
// time from navigation to the first frame on the canvas. Prints figures;
// asserts nothing. Run by scripts/test-web.sh --bench.
//
//   node bench.mjs [LOADS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchBrowser, recordFrames, shippedSite, startServer, waitInPage} from './support.mjs';

const loads = Number(process.argv[2] ?? 15);
const kGiveUpMs = 5 * 60 * 1000;
setTimeout(() => {
  console.error('bench.mjs: not done after five minutes');
  process.exit(1);
}, kGiveUpMs).unref();
const floorSite = process.env.MINIGAME_WEB_FLOOR_SITE ??
                  path.join(path.dirname(shippedSite), 'h-web/wasm/site-floor');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The game's first frame is the cleared window, its second the menu; the
// empty build shows one.
async function measure(browser, site, framesWanted) {
  const server = await startServer(site);
  const firstFrames = [];
  const secondFrames = [];
  let transferred = {};
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    // Every load a first visit: nothing from the HTTP cache or the worker's.
    await page.setCacheEnabled(false);
    await page.setBypassServiceWorker(true);
    await recordFrames(page);
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const urls = new Map();
    const bytes = {};
    cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
    cdp.on('Network.loadingFinished', (e) => {
      const name = path.basename(new URL(urls.get(e.requestId)).pathname) || 'index.html';
      bytes[name] = e.encodedDataLength;
    });
    await page.goto(server.url);
    await waitInPage(page, (n) => window.frameTimes.length >= n, 10000, framesWanted);
    // performance.now() counts from the start of the navigation.
    firstFrames.push(await page.evaluate(() => window.frameTimes[0]));
    if (framesWanted > 1) {
      secondFrames.push(await page.evaluate(() => window.frameTimes[1]));
    }
    transferred = bytes;
    await page.close();
  }
  await server.close();
  return {firstFrames, secondFrames, transferred};
}

function gzipSizes(site) {
  return Object.fromEntries(fs.readdirSync(site).map((name) => [
    name, zlib.gzipSync(fs.readFileSync(path.join(site, name)), {level: 9}).length]));
}

const browser = await launchBrowser();
const game = await measure(browser, shippedSite, 2);
const floor = await measure(browser, floorSite, 1);
await browser.close();

const kB = (n) => (n / 1024).toFixed(1) + ' KiB';
const total = (sizes) => Object.values(sizes).reduce((a, b) => a + b, 0);
console.log('files of build/web, gzip -9:');
const files = gzipSizes(shippedSite);
for (const [name, size] of Object.entries(files)) {
  console.log(`  ${name}: ${kB(size)}`);
}
console.log(`  all: ${kB(total(files))}`);
for (const [what, result] of [['game', game], ['empty build', floor]]) {
  const sent = Object.entries(result.transferred).map(([n, b]) => `${n} ${kB(b)}`).join(', ');
  console.log(`${what}: transferred ${kB(total(result.transferred))} (${sent})`);
  console.log(`${what}: navigation to first frame, median of ${loads}: ${
      median(result.firstFrames).toFixed(1)} ms (${Math.min(...result.firstFrames).toFixed(1)}–${
      Math.max(...result.firstFrames).toFixed(1)})`);
}
console.log(`game: navigation to the menu's first frame, median: ${
    median(game.secondFrames).toFixed(1)} ms`);
console.log(`first frame, game − empty build: ${
    (median(game.firstFrames) - median(floor.firstFrames)).toFixed(1)} ms`);
