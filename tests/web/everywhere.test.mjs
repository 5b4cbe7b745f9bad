// The game recorded in a real window on Linux (tests/e2e/everywhere_test.cpp,
// run before this suite), opened in Chromium from its link: the page plays
// it picture for picture as the Linux kit drew it at every catch, at game
// over and back on the menu, and stands still on its last frame.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {test} from 'node:test';

import {asleep, desktopFrames, linkData, openTraced, pictureHash, serveAndBrowse, waitInPage}
    from './support.mjs';

const kRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const kDir = process.env.MINIGAME_EVERYWHERE_DIR ?? path.join(kRoot, 'build/test/everywhere');
// A first game is 6150 frames, 103 s at 60 frames a second.
const kPlayingMs = 180000;

const web = serveAndBrowse();

test('a game recorded on Linux plays from its link picture for picture', {timeout: 300000},
     async () => {
  const replayPath = path.join(kDir, 'game.replay');
  assert.ok(fs.existsSync(replayPath),
            `no recording in ${kDir}: the suite's real-window tests make it (scripts/test.sh)`);
  const replay = fs.readFileSync(replayPath, 'utf8');
  const seed = Number(/^seed (\d+)$/m.exec(replay)[1]);
  const language = /^language (\S+)$/m.exec(replay)[1];
  const frames = Object.fromEntries(
      fs.readFileSync(path.join(kDir, 'frames.txt'), 'utf8').trim().split('\n').map((line) => {
        const [name, frame] = line.split('@');
        return [name, Number(frame)];
      }));
  const desktop = desktopFrames(replay, seed, frames, language);
  const wanted = Object.keys(frames).map((name) => pictureHash(desktop[name]));

  const page = await openTraced(web.browser, `${web.server.url}#replay=${linkData(replay)}`);
  // Every one of them in its order, the last one last: the menu it ends on
  // is also the one it begins with.
  await waitInPage(page, (hashes) => {
    let at = 0;
    return hashes.every((hash) => (at = window.pictures.indexOf(hash, at)) >= 0) &&
           window.pictures.at(-1) === hashes.at(-1);
  }, kPlayingMs, wanted);
  await waitInPage(page, `(${asleep})()`, 10000);
  const shown = await page.evaluate(() => window.pictures);
  let at = 0;
  const seen = wanted.filter((hash) => (at = shown.indexOf(hash, at)) >= 0);
  assert.deepEqual(seen, wanted, 'the Linux pictures, in their order');
  assert.equal(shown.at(-1), wanted.at(-1), 'it stands still on the last frame');
  await page.close();
});
