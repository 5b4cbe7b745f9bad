// Writes the README's picture of the page, docs/images/web.png: the shipped
// page showing the title menu in headless Chromium.
//
//   node picture.mjs   (after scripts/web.sh --build-only)
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {launchBrowser, recordFrames, shippedSite, startServer, waitForSleepingMenu} from './support.mjs';

const out = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../docs/images/web.png');
const server = await startServer(shippedSite);
const browser = await launchBrowser();
const page = await browser.newPage();
await page.setViewport({width: 760, height: 560});
await recordFrames(page);
await page.goto(server.url);
await waitForSleepingMenu(page);
await page.screenshot({path: out});
await browser.close();
await server.close();
console.log(`wrote ${out}`);
