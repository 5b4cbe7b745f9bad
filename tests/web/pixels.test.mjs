// The browser shows the desktop's pixels: for a fixed seed and a key script,
// the test page's frames (the web kit, its glyph atlas, its random numbers)
// are byte for byte the desktop snapshot tool's on SDL's software renderer.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {test} from 'node:test';

import {desktopFrames, digest, firstDifference, keptFrame, serveAndBrowse, testSite, waitInPage,
        kTestTimeoutMs} from './support.mjs';

const kSeed = 1;
const kScript = fs.readFileSync(
    path.join(path.dirname(fileURLToPath(import.meta.url)), 'pixels.keys'), 'utf8');
// Frames of every screen in pixels.keys.
const kFrames = {
  menu: 20,
  secondEntry: 45,
  tutorial: 80,
  backToMenu: 110,
  gameStart: 150,
  falling: 400,
  aCatch: 620,  // the catch's popup shows in this frame only
  movingRight: 1350,
  late: 5000,
  gameOver: 6295,
  menuAfterGameOver: 6350,
  secondGame: 6450,
};

const web = serveAndBrowse({site: testSite});

test('every frame the web kit shows is the desktop\'s, byte for byte', {timeout: kTestTimeoutMs},
     async () => {
  const desktop = desktopFrames(kScript, kSeed, kFrames);
  const page = await web.browser.newPage();
  const args = ['--seed', String(kSeed), '/pixels.keys',
                ...Object.entries(kFrames).map(([name, frame]) => `${name}@${frame}`)];
  await page.evaluateOnNewDocument((script, args) => {
    window.Module = {
      arguments: args,
      preRun: [(module) => module.FS.writeFile('/pixels.keys', script)],
    };
  }, kScript, args);
  await page.goto(web.server.url);
  await waitInPage(page, () => window.Module?.snapshotStatus !== undefined, 60000);
  assert.equal(await page.evaluate(() => Module.snapshotStatus), 0);

  const shown = await page.evaluate(async (names) => {
    const result = {};
    for (const name of names) {
      const frame = Module.shownFrames[name];
      const hash = frame && await crypto.subtle.digest('SHA-256', frame);
      result[name] = hash && [...new Uint8Array(hash)]
                                .map((b) => b.toString(16).padStart(2, '0')).join('');
    }
    return result;
  }, Object.keys(kFrames));
  const differences = [];
  for (const name of Object.keys(kFrames)) {
    if (shown[name] === digest(desktop[name])) {
      continue;
    }
    const pixels = shown[name] && await keptFrame(page, name);
    differences.push(`${name}: ${pixels ? firstDifference(pixels, desktop[name]) : 'not shown'}`);
  }
  assert.deepEqual(differences, []);
  await page.close();
});
