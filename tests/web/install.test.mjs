// The page installed and offline: a manifest the browser takes, a service
// worker that after one visit plays the game with the network gone, a new
// build picked up on the next visit online, and files small enough to load
// on a phone.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {after, before, describe, test} from 'node:test';

import {kTestTimeoutMs, recordFrames, serveAndBrowse, shippedSite, starLeft, startServer,
        waitForProbe, waitInPage} from './support.mjs';

const kMaxGzippedBytes = 400 * 1024;
const kStampScript = path.resolve(path.dirname(fileURLToPath(import.meta.url)),
                                  '../../src/platform/web/stamp_site.cmake');

// The game's caches in the page's origin.
async function cacheNames(page) {
  return page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('minigame ')));
}

// Waits until the page is controlled by an active worker whose cache holds
// every file the worker names.
async function waitUntilKept(page) {
  await waitInPage(page, async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return navigator.serviceWorker.controller !== null && registration?.active !== null &&
           (await caches.keys()).length === 1 &&
           (await (await caches.open((await caches.keys())[0])).keys()).length >= 10;
  }, 20000);
}

async function plays(page) {
  await waitInPage(page, () => window.frameTimes.length > 2, 10000);
  await page.keyboard.press('Enter');
  await waitForProbe(page, starLeft, (left) => left < 640, 5000);
}

describe('the installed page', {timeout: kTestTimeoutMs}, () => {
  // Each test serves a copy of the site, so that a new build can be made of it.
  const web = serveAndBrowse({site: null});
  let site;

  before(() => {
    site = fs.mkdtempSync(path.join(os.tmpdir(), 'minigame-site-'));
    fs.cpSync(shippedSite, site, {recursive: true});
  });

  after(() => {
    if (site) {
      fs.rmSync(site, {recursive: true, force: true});
    }
  });

  test('after one visit it plays offline, and a new build replaces it online', async () => {
    const server = await startServer(site);
    const page = await web.browser.newPage();
    await recordFrames(page);
    try {
      await page.goto(server.url);
      await waitUntilKept(page);
      const [firstBuild] = await cacheNames(page);

      await page.setOfflineMode(true);
      server.setReachable(false);
      const requests = server.requests;
      await page.reload();
      await plays(page);
      assert.equal(server.requests, requests, 'nothing was asked of the network');

      // A new build: the page changed, the worker written again as the
      // build writes it.
      const index = path.join(site, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace(
          '<title>', '<meta name="minigame-build" content="new">\n<title>'));
      const stamp = spawnSync('cmake', [`-DSITE=${site}`, '-P', kStampScript],
                              {encoding: 'utf8'});
      assert.equal(stamp.status, 0, stamp.stderr);
      await page.setOfflineMode(false);
      server.setReachable(true);
      // The visit that finds the new worker still plays the old build from
      // its cache, while the new one fills its own and drops the old.
      await page.reload();
      await waitInPage(page, async (old) => {
        const names = (await caches.keys()).filter((n) => n.startsWith('minigame '));
        return names.length === 1 && names[0] !== old;
      }, 20000, firstBuild);
      await page.reload();
      assert.equal(await page.$eval('meta[name="minigame-build"]', (m) => m.content), 'new');
      await plays(page);
    } finally {
      await page.close();
      await server.close();
    }
  });

  test('the browser finds it installable, with icons from the desktop\'s', async () => {
    const server = await startServer(site);
    const page = await web.browser.newPage();
    try {
      await page.goto(server.url);
      const cdp = await page.createCDPSession();
      await waitUntilKept(page);
      const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const {errors, manifest} = await cdp.send('Page.getAppManifest', {});
      assert.deepEqual(errors, []);
      assert.deepEqual([manifest.display, manifest.orientation], ['kStandalone', 'LANDSCAPE']);
      // Every bitmap icon loads at the size it says.
      const icons = manifest.icons.filter((icon) => icon.type === 'image/png');
      assert.deepEqual(icons.map((icon) => icon.sizes), ['192x192', '512x512']);
      for (const icon of icons) {
        const size = await page.evaluate(async (url) => {
          const bitmap = await createImageBitmap(await (await fetch(url)).blob());
          return `${bitmap.width}x${bitmap.height}`;
        }, icon.url);
        assert.equal(size, icon.sizes, icon.url);
      }
    } finally {
      await page.close();
      await server.close();
    }
  });
});

test('the page\'s files are at most 400 KB gzipped', () => {
  let total = 0;
  for (const file of fs.readdirSync(shippedSite)) {
    total += zlib.gzipSync(fs.readFileSync(path.join(shippedSite, file)), {level: 9}).length;
  }
  assert.ok(total <= kMaxGzippedBytes, `${total} bytes`);
});
