// The page's start-up, beside an empty build's on the same page: what a
// player's browser transfers (gzip, as the test server sends it) and the
// time from navigation to the first frame on the canvas. Then the CPU of
// all of a browser's processes playing the game, on the menu, the tutorial
// page, the game screen and game over (after the first game's hundred
// seconds), beside another browser showing a page that puts its whole
// canvas every animation frame, side by side, with the game's wake-ups a
// second; and the same for a page that does the least the game screen
// must, a page that does nothing and one that only listens for a pad.
// Prints figures; asserts nothing.
// Run by scripts/test-web.sh --bench.
//
//   node bench.mjs [LOADS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchBrowser, recordFrames, shippedSite, startServer, waitInPage} from './support.mjs';

const loads = Number(process.argv[2] ?? 15);
const kGiveUpMs = 10 * 60 * 1000;
setTimeout(() => {
  console.error('bench.mjs: not done after ten minutes');
  process.exit(1);
}, kGiveUpMs).unref();
const floorSite = process.env.MINIGAME_WEB_FLOOR_SITE ??
                  path.join(path.dirname(shippedSite), 'h-web/wasm/site-floor');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The game's first frame is the cleared window, its second the menu; the
// empty build shows one. shown: where the page keeps their times (the game
// says when it shows a frame; the empty build only puts one on its canvas).
async function measure(browser, site, framesWanted, shown) {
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
    await waitInPage(page, (times, n) => window[times].length >= n, 10000, shown, framesWanted);
    // performance.now() counts from the start of the navigation.
    firstFrames.push(await page.evaluate((times) => window[times][0], shown));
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
const game = await measure(browser, shippedSite, 2, 'frameTimes');
const floor = await measure(browser, floorSite, 1, 'putTimes');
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

// --- CPU beside a page that puts its whole canvas every frame --------------

const kCpuSpanMs = 15000;
const kSettleMs = 2000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every process descended from the given one (a browser's renderers, its
// GPU and utility processes).
function processTree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(name)]);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) {
    tree.push(...(children.get(tree[i]) ?? []));
  }
  return tree;
}

// The run time so far, in nanoseconds, of every thread of the processes, or
// of those of the name given.
function cpuNs(pids, threadName = null) {
  let total = 0;
  for (const pid of pids) {
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const dir = `/proc/${pid}/task/${task}`;
        if (threadName === null || fs.readFileSync(`${dir}/comm`, 'utf8').trim() === threadName) {
          total += Number(fs.readFileSync(`${dir}/schedstat`, 'utf8').split(' ')[0]);
        }
      }
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

// A page of a canvas and a script run at each animation frame.
function canvasPage(step) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'minigame-canvas-page-'));
  fs.writeFileSync(path.join(dir, 'index.html'), `<!doctype html>
<canvas id="canvas" width="640" height="480"></canvas>
<script>
  const context = document.getElementById('canvas').getContext('2d');
  const image = new ImageData(640, 480);
  let frame = 0;
  const step = () => {
    ++frame;
    ${step}
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
</script>`);
  return dir;
}

// A page of a canvas that runs a script once and then nothing.
function stillPage(script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'minigame-still-page-'));
  fs.writeFileSync(path.join(dir, 'index.html'), `<!doctype html>
<canvas id="canvas" width="640" height="480"></canvas>
<script>${script}</script>`);
  return dir;
}

// The floor: the whole canvas put every frame.
const fullCanvasStep = 'image.data.fill(frame % 2, 0, 4); context.putImageData(image, 0, 0);';
// The least a page can do that changes its canvas every frame as the game
// screen does (a digit of the time and a falling symbol) and plays with
// pads: two small rectangles put, and the pads read.
const leastGameStep = `image.data.fill(frame % 255, 0, 640 * 4 * 40);
    context.putImageData(image, 0, 0, 154, 22, 7, 13);
    context.putImageData(image, 0, 0, 387, (frame * 5) % 400, 26, 32);
    navigator.getGamepads();`;

// The CPU of a browser playing the game on its screen (keys: the keys that
// lead there; untilShown: a condition on the game's frames, run in the page,
// that must hold before the span begins), or showing a page of its own (a
// folder), beside another showing the floor; and the game's wake-ups
// meanwhile: the frames it showed, the animation frames and the timers it
// asked for. The game's frames are counted as it shows them, not by a loop
// of animation frames of the test's own, which would keep the page's
// renderer busy.
async function cpuBeside(keys, {site = shippedSite, untilShown = null} = {}) {
  const fullCanvas = canvasPage(fullCanvasStep);
  const [gameServer, floorServer] = [await startServer(site), await startServer(fullCanvas)];
  const [gameBrowser, floorBrowser] = [await launchBrowser(), await launchBrowser()];
  const game = await gameBrowser.newPage();
  await game.evaluateOnNewDocument(() => {
    window.wakes = {shown: 0, puts: 0, lastPut: 0, animationFrames: 0, timers: 0};
    window.Module = {onFrame: (rectangles) => {
      ++window.wakes.shown;
      window.wakes.puts += rectangles > 0 ? 1 : 0;
      window.wakes.lastPut = rectangles;
    }};
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => {
      ++window.wakes.animationFrames;
      return request(callback);
    };
    const setTimer = window.setTimeout.bind(window);
    window.setTimeout = (...args) => {
      ++window.wakes.timers;
      return setTimer(...args);
    };
  });
  await game.goto(gameServer.url);
  if (site === shippedSite) {
    await waitInPage(game, () => window.wakes.shown > 0, 10000);
  }
  for (const key of keys) {
    await game.keyboard.press(key);
  }
  if (untilShown) {
    await game.waitForFunction(untilShown, {timeout: kGiveUpMs, polling: 1000});
  }
  const floor = await floorBrowser.newPage();
  await floor.goto(floorServer.url);
  await sleep(kSettleMs);
  const pids = [processTree(gameBrowser.process().pid), processTree(floorBrowser.process().pid)];
  const wakes = () => game.evaluate(() => ({...window.wakes}));
  // Chromium reads the pads on a thread of the browser's own, 240 times a
  // second, while a page listens for pads or has read them.
  const padPolling = () => cpuNs(pids[0], 'Gamepad polling');
  const before = pids.map((tree) => cpuNs(tree));
  const padPollingBefore = padPolling();
  const wakesBefore = await wakes();
  await sleep(kCpuSpanMs);
  const used = pids.map((tree, i) => cpuNs(tree) - before[i]);
  const padPollingUsed = padPolling() - padPollingBefore;
  const wakesAfter = await wakes();
  await Promise.all([gameBrowser.close(), floorBrowser.close()]);
  await Promise.all([gameServer.close(), floorServer.close()]);
  fs.rmSync(fullCanvas, {recursive: true, force: true});
  const perSecond = Object.fromEntries(['shown', 'puts', 'animationFrames', 'timers'].map(
      (what) => [what, (wakesAfter[what] - wakesBefore[what]) / (kCpuSpanMs / 1000)]));
  return {game: used[0], floor: used[1], padPolling: padPollingUsed, perSecond};
}

// The first game lasts 6150 frames, each of which changes the picture (its
// time field counts frames); game over then stands still, and shows nothing
// new once its star stands on a column.
const kFirstGameFrames = 6150;
const gameOver = new Function(`return () => window.wakes.shown > ${kFirstGameFrames} &&
                                      window.wakes.lastPut === 0`)();

const percent = (ns) => (ns / 1e7 / (kCpuSpanMs / 1000)).toFixed(2) + ' %';
const rate = (n) => n.toFixed(2);
console.log(`CPU of all the browser's processes over ${kCpuSpanMs / 1000} s, beside a page that ` +
            'puts its whole canvas every animation frame, and the game\'s wake-ups a second:');
const screens = [
  ['title menu', []],
  ['tutorial page', ['ArrowDown', 'Enter']],
  ['game screen', ['Enter']],
  ['game over', ['Enter'], gameOver],
];
for (const [screen, keys, untilShown] of screens) {
  const {game: g, floor: f, padPolling: p, perSecond: w} = await cpuBeside(keys, {untilShown});
  console.log(`  ${screen}: game ${percent(g)} (reading the pads ${percent(p)}), ` +
              `full canvas ${percent(f)}, ×${(g / f).toFixed(3)}; a second ${rate(w.shown)} ` +
              `frames (${rate(w.puts)} putting), ${rate(w.animationFrames)} animation frames, ` +
              `${rate(w.timers)} timers`);
}
// Pages of the test's own: the least the game screen must do, and what a
// page that does nothing costs, without and with a listener for a pad
// connected (which a still screen keeps, to be woken by a pad).
const pages = [
  ['a page putting two small rectangles and reading the pads each frame', canvasPage(leastGameStep)],
  ['a page that does nothing', stillPage('')],
  ['a page that only listens for a pad connected',
   stillPage('window.addEventListener("gamepadconnected", () => {});')],
];
for (const [what, dir] of pages) {
  const {game: g, floor: f, padPolling: p} = await cpuBeside([], {site: dir});
  fs.rmSync(dir, {recursive: true, force: true});
  console.log(`  ${what}: ${percent(g)} (reading the pads ${percent(p)}), full canvas ${
      percent(f)}, ×${(g / f).toFixed(3)}`);
}
