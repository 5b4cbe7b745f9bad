// What the browser tests share: a static server of their own on a free
// port, Debian's Chromium headless with a fresh profile, both set up for a
// suite in one call, the canvas read back, and the desktop's frames from
// the snapshot tool to compare with.
import {spawnSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, afterEach, before} from 'node:test';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Built by scripts/test-web.sh (scripts/web.sh and the test page's target).
export const shippedSite = process.env.MINIGAME_WEB_SITE ?? path.join(root, 'build/web');
export const testSite =
    process.env.MINIGAME_WEB_TEST_SITE ?? path.join(root, 'build/h-web/wasm/site-test');
export const snapshotTool =
    process.env.MINIGAME_SNAPSHOT ?? path.join(root, 'build/h-web/native/minigame-snapshot');

// Phones as a player holds them: the touch tests' screens.
export const kPhones = {
  portrait: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  landscape: {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
              isLandscape: true},
};

// A test that has not ended by then has failed; nothing waits for ever.
export const kTestTimeoutMs = 120000;

export const kWidth = 640;
export const kHeight = 480;

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// Serves the files of dir on 127.0.0.1 on a free port, gzip-compressed for a
// browser that asks for it, as a static host does. setReachable(false)
// makes it drop every request unanswered, as a network that is gone;
// requests counts every request that reached it, answered or not, and paths
// lists their addresses as the server got them. Every answer carries the
// headers given, if any.
export async function startServer(dir, {headers: extraHeaders = {}} = {}) {
  let reachable = true;
  let requests = 0;
  const paths = [];
  const server = http.createServer((request, response) => {
    ++requests;
    paths.push(request.url);
    if (!reachable) {
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    let body = fs.readFileSync(file);
    const headers = {'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream',
                     ...extraHeaders};
    if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      body = zlib.gzipSync(body, {level: 9});
      headers['Content-Encoding'] = 'gzip';
    }
    response.writeHead(200, headers).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    setReachable: (on) => {
      reachable = on;
      if (!on) {
        server.closeAllConnections();
      }
    },
    get requests() {
      return requests;
    },
    get paths() {
      return [...paths];
    },
    // Also the connections the browser opened ahead for requests it never
    // made, which close() alone waits for until they time out.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// Debian's Chromium, headless, in a profile of its own that goes with it,
// its languages (navigator.languages) those given, as a browser whose own
// language is the first of them has them: Japanese, the game's own, unless
// a test asks for others, so that the machine's locale changes no picture.
// (Chromium adds its own language after those it is given.)
export async function launchBrowser({languages = 'ja'} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'minigame-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--lang=${languages.split(',')[0]}`, `--accept-lang=${languages}`,
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Closes every page of the browser: after a test, so that a page a failed
// test left open does not hold the game's one-instance lock for the next.
async function closePages(browser) {
  await Promise.all((await browser.pages()).map((page) => page.close()));
}

// The set-up a suite of browser tests shares, registered in the suite (or
// the file) that calls it: before its tests a server of the site (none for
// a null site, as for tests that serve sites of their own) and a browser
// in the languages given (see launchBrowser);
// after each test the pages it left open closed, unless the suite keeps one
// page through all its tests; after the last both closed. The object given
// back holds the server and the browser from the first test on.
export function serveAndBrowse({site = shippedSite, headers = {}, keepPages = false,
                                languages = 'ja'} = {}) {
  const web = {server: null, browser: null};
  before(async () => {
    web.server = site === null ? null : await startServer(site, {headers});
    web.browser = await launchBrowser({languages});
  });
  if (!keepPages) {
    afterEach(() => closePages(web.browser));
  }
  after(async () => {
    await web.browser?.close();
    await web.server?.close();
  });
  return web;
}

// Makes the page record when each frame is shown (the game's
// Module.onFrame; a frame that changed nothing puts nothing on the canvas,
// and one that did puts a rectangle or a few), how many rectangles each
// put, when anything was put on a canvas, and when each animation frame
// the browser ran began.
export async function recordFrames(page) {
  await page.evaluateOnNewDocument(() => {
    window.frameTimes = [];
    window.framePuts = [];
    window.putTimes = [];  // of every putImageData, the game's or another page's
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      window.putTimes.push(performance.now());
      return put.apply(this, args);
    };
    window.Module = Object.assign(window.Module || {}, {
      onFrame: (rectangles) => {
        window.frameTimes.push(performance.now());
        window.framePuts.push(rectangles);
      },
    });
    window.animationFrameTimes = [];
    const step = (start) => {
      window.animationFrameTimes.push(start);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

// A new page of the browser, recording its frames (recordFrames), at url
// once the game there has drawn its menu and sleeps (asleep): in the
// viewport given, if any, and with before, if given, run in the page ahead
// of its own scripts.
export async function openPage(browser, url, {viewport = null, before = null} = {}) {
  const page = await browser.newPage();
  if (viewport) {
    await page.setViewport(viewport);
  }
  if (before) {
    await page.evaluateOnNewDocument(before);
  }
  await recordFrames(page);
  await page.goto(url);
  await waitForSleepingMenu(page);
  return page;
}

// Replaces navigator.getGamepads before the page runs (pass it as openPage's
// before), with the pads window.pads plugs, pulls out, presses and pushes,
// in the standard layout unless told. A pad plugged in is announced with a
// gamepadconnected event, as a browser does once the pad has been touched,
// with the buttons given already held.
export function stubGamepads() {
  const slots = [null, null, null, null];
  const button = (down) => ({pressed: down, touched: down, value: down ? 1 : 0});
  window.pads = {
    plug(slot, {mapping = 'standard', held = []} = {}) {
      slots[slot] = {
        id: `test pad ${slot}`, index: slot, connected: true, mapping, timestamp: 0,
        buttons: Array.from({length: 17}, (_, i) => button(held.includes(i))),
        axes: [0, 0, 0, 0],
      };
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    pull(slot) {
      slots[slot] = null;
    },
    button(slot, which, down) {
      slots[slot].buttons[which] = button(down);
    },
    stick(slot, x, y) {
      slots[slot].axes = [x, y, 0, 0];
    },
  };
  navigator.getGamepads = () => slots.slice();
}

export async function frameCount(page) {
  return page.evaluate(() => window.frameTimes.length);
}

// Waits for the condition (a function run in the page) until the deadline.
export async function waitInPage(page, condition, timeoutMs, ...args) {
  await page.waitForFunction(condition, {timeout: timeoutMs, polling: 'raf'}, ...args);
}

// Pixels in the page (a function of the page's window giving an array of
// bytes) brought out.
async function pixelsFromPage(page, pick, ...args) {
  const base64 = await page.evaluate(async (pickText, ...pickArgs) => {
    const data = await new Function(`return (${pickText})`)()(...pickArgs);
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, pick.toString(), ...args);
  return Buffer.from(base64, 'base64');
}

// The canvas's pixels, red, green, blue, alpha, row after row.
export async function canvasPixels(page) {
  return pixelsFromPage(page, () => {
    const canvas = document.getElementById('screen');
    return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  });
}

// A frame the test page kept (see tools/web_snapshot.cpp).
export async function keptFrame(page, name) {
  return pixelsFromPage(page, (n) => window.Module.shownFrames[n], name);
}

export function digest(pixels) {
  return createHash('sha256').update(pixels).digest('hex');
}

// Waits until the canvas shows exactly the given pixels.
export async function waitForPicture(page, pixels, timeoutMs) {
  await waitInPage(page, async (wanted) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const hash = await crypto.subtle.digest('SHA-256', data);
    const hex = [...new Uint8Array(hash)].map((b) => b.toString(16).padStart(2, '0')).join('');
    return hex === wanted;
  }, timeoutMs, digest(pixels));
}

// A 32-bit BMP as SDL writes it, as red, green, blue, alpha rows top down.
export function readBmp(file) {
  const bmp = fs.readFileSync(file);
  const offset = bmp.readUInt32LE(10);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  if (bmp.readUInt16LE(28) !== 32 || width !== kWidth || Math.abs(height) !== kHeight) {
    throw new Error(`${file}: not a ${kWidth} x ${kHeight} 32-bit BMP`);
  }
  const pixels = Buffer.alloc(kWidth * kHeight * 4);
  for (let y = 0; y < kHeight; ++y) {
    const row = height > 0 ? kHeight - 1 - y : y;  // positive height: bottom-up rows
    for (let x = 0; x < kWidth; ++x) {
      const from = offset + (row * kWidth + x) * 4;  // blue, green, red, alpha
      const to = (y * kWidth + x) * 4;
      pixels[to] = bmp[from + 2];
      pixels[to + 1] = bmp[from + 1];
      pixels[to + 2] = bmp[from];
      pixels[to + 3] = 255;
    }
  }
  return pixels;
}

// The desktop's frames for a key script, in a language (the game's own
// unless given): the snapshot tool on SDL's software renderer, offscreen.
// Returns name -> pixels.
export function desktopFrames(keyScript, seed, frames, language = 'ja') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'minigame-desktop-'));
  try {
    const keys = path.join(dir, 'frames.keys');
    fs.writeFileSync(keys, keyScript);
    const wanted = Object.entries(frames).map(([name, frame]) => `${name}@${frame}`);
    const run = spawnSync(snapshotTool,
                          ['--seed', String(seed), '--language', language, keys, dir, ...wanted], {
      env: {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_RENDER_DRIVER: 'software',
            XDG_RUNTIME_DIR: dir},
      encoding: 'utf8',
    });
    if (run.status !== 0) {
      throw new Error(`${snapshotTool} failed (${run.status}): ${run.stderr}`);
    }
    return Object.fromEntries(
        Object.keys(frames).map((name) => [name, readBmp(path.join(dir, `${name}.bmp`))]));
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// Counts the pixels of each colour other than black within a rectangle
// (right and bottom exclusive): 'r,g,b' -> count.
export function inkIn(pixels, [left, top, right, bottom]) {
  const colours = new Map();
  for (let y = top; y < bottom; ++y) {
    for (let x = left; x < right; ++x) {
      const i = (y * kWidth + x) * 4;
      if (pixels[i] !== 0 || pixels[i + 1] !== 0 || pixels[i + 2] !== 0) {
        const key = `${pixels[i]},${pixels[i + 1]},${pixels[i + 2]}`;
        colours.set(key, (colours.get(key) ?? 0) + 1);
      }
    }
  }
  return colours;
}

// The first place where two frames differ, for a failure's message.
export function firstDifference(a, b) {
  let count = 0;
  let first = null;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) {
      ++count;
      if (first === null) {
        const p = i / 4;
        first = `(${p % kWidth}, ${Math.floor(p / kWidth)}): ${[...a.subarray(i, i + 4)]} vs ${
            [...b.subarray(i, i + 4)]}`;
      }
    }
  }
  return count === 0 ? null : `${count} pixels differ, first at ${first}`;
}

// Probes run in the page (pass them as `(${probe})()` to waitInPage or
// page.evaluate): what the canvas shows now.

// Which menu entry the cursor points at: 0, 1, or -1 where none is drawn.
export function cursorEntry() {
  const context = document.getElementById('screen').getContext('2d');
  const rows = [300, 330];
  for (let entry = 0; entry < rows.length; ++entry) {
    const data = context.getImageData(350, rows[entry], 22, 22).data;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0 && data[i + 1] === 255 && data[i + 2] === 0) {
        return entry;
      }
    }
  }
  return -1;
}

// The left edge of the star's ink, in the rows above the floor's marks; 640
// where no star is drawn.
export function starLeft() {
  const data = document.getElementById('screen').getContext('2d')
                   .getImageData(32, 448, 576, 14).data;
  let left = 640;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) {
      left = Math.min(left, 32 + (i / 4) % 576);
    }
  }
  return left;
}

// Whether the title menu is shown: the title's yellow ink.
export function menuShown() {
  const data = document.getElementById('screen').getContext('2d')
                   .getImageData(55, 120, 585, 36).data;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 0) {
      return true;
    }
  }
  return false;
}

// Whether the game sleeps until something happens: a wait for an event is
// under way, as on a still screen after a frame that showed nothing new,
// or on a page that lacks the keyboard.
export function asleep() {
  return window.Module?.kit?.wake != null;
}

// Waits until the game has drawn its menu and sleeps on it: the game has
// started, and its picture stands.
export async function waitForSleepingMenu(page, timeoutMs = 10000) {
  await waitInPage(page, `(${menuShown})() && (${asleep})()`, timeoutMs);
}

// Waits until probe(), run in the page, gives a value for which holds(value,
// ...args) is true, also run in the page; returns that value.
export async function waitForProbe(page, probe, holds, timeoutMs, ...args) {
  const handle = await page.waitForFunction(
      (probeText, holdsText, ...rest) => {
        const value = new Function(`return (${probeText})()`)();
        return new Function(`return (${holdsText})`)()(value, ...rest) ? {value} : null;
      },
      {timeout: timeoutMs, polling: 'raf'}, probe.toString(), holds.toString(), ...args);
  return (await handle.jsonValue()).value;
}

// Waits until the page has shown n more frames than it had (recordFrames).
export async function waitForFrames(page, n, timeoutMs = 5000) {
  const from = await page.evaluate(() => window.frameTimes.length);
  await waitInPage(page, (end) => window.frameTimes.length >= end, timeoutMs, from + n);
}

// Replays in links: a replay's text as what follows #replay= (deflate-raw,
// base64url), and a page whose every picture is traced.
export function base64url(bytes) {
  return Buffer.from(bytes).toString('base64url');
}
export function linkData(text) {
  return base64url(zlib.deflateRawSync(Buffer.from(text)));
}

// The same hash of a picture's pixels (red, green, blue, alpha, row after
// row) as tracePictures takes in the page.
export function pictureHash(pixels) {
  const words = new Uint32Array(
    pixels.buffer,
    pixels.byteOffset,
    pixels.length / 4,
  );
  let hash = 2166136261;
  for (const word of words) {
    hash = Math.imul(hash ^ word, 16777619);
  }
  return (hash >>> 0).toString(16);
}

// Run in the page ahead of its scripts: window.pictures lists every picture
// the canvas showed, by its hash, each one again only after another.
function tracePictures() {
  window.pictures = [];
  window.notes = [];
  const info = console.info.bind(console);
  console.info = (...args) => {
    window.notes.push(args.join(' '));
    info(...args);
  };
  window.Module = Object.assign(window.Module || {}, {
    onFrame: (rectangles) => {
      if (rectangles === 0 && window.pictures.length > 0) {
        return;
      }
      const canvas = document.getElementById('screen');
      const data = canvas
        .getContext('2d')
        .getImageData(0, 0, canvas.width, canvas.height).data;
      const words = new Uint32Array(data.buffer);
      let hash = 2166136261;
      for (let i = 0; i < words.length; ++i) {
        hash = Math.imul(hash ^ words[i], 16777619);
      }
      hash = (hash >>> 0).toString(16);
      if (window.pictures.at(-1) !== hash) {
        window.pictures.push(hash);
      }
    },
  });
}

export async function openTraced(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(tracePictures);
  await page.goto(url);
  return page;
}
