// The page for assistive technology: axe-core finds nothing wrong with it
// on any screen in either language, and its live region says which screen
// opened, which menu entry is chosen and the score at game over, and
// nothing else, through a whole key script.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {describe, test} from 'node:test';

import {kTestTimeoutMs, openPage, serveAndBrowse, starLeft, testSite, waitForProbe, waitInPage}
  from './support.mjs';

const kAxe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const kScript = fs.readFileSync(
    path.join(path.dirname(fileURLToPath(import.meta.url)), 'pixels.keys'), 'utf8');

// The rules axe-core breaks on the page, each with the nodes that break it.
async function violations(page) {
  await page.addScriptTag({path: kAxe});
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`);
  });
}

describe('the page audited by axe-core', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();
  for (const language of ['ja', 'en']) {
    test(`has no violation on the menu, the tutorial page and the game, in ${language}`,
         async () => {
      const page = await openPage(web.browser, `${web.server.url}?lang=${language}`);
      assert.equal(await page.evaluate(() => document.documentElement.lang), language);
      assert.deepEqual(await violations(page), [], 'the menu');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await waitInPage(page, () => document.getElementById('announcer').textContent.length > 40,
                       5000);
      assert.deepEqual(await violations(page), [], 'the tutorial page');
      await page.keyboard.press('Escape');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      await waitForProbe(page, starLeft, (left) => left < 640, 5000);
      assert.deepEqual(await violations(page), [], 'the game');
      await page.close();
    });
  }
});

// Every text the live region held, in order, through pixels.keys: every
// screen, a move each way on the menu, a whole game to game over, and the
// menu and a second game after it.
const kSaid = {
  ja: [
    'タイトルメニュー: ゲーム',
    'チュートリアル',
    '※Escキーを押すとメニュー画面に戻ります。 ＊遊び方＊ ★ ' +
        'マークがあなた（プレイヤー）で、左右の矢印キー（←→）で操作します。 ' +
        '● :+10点 ■ :+30点 ▼ :+50点 ▲ :－30点 ' +
        '制限時間内（約1分）に上から落ちてくる図形をできるだけ沢山キャッチしましょう。 ' +
        'ゲームの途中でやめたくなった時は、Escキーを押すとメニュー画面に戻ります。',
    'タイトルメニュー: チュートリアル',
    'ゲーム',
    'ゲーム開始',
    /^GAME OVER! SCORE:-?\d+$/,
    'タイトルメニュー: ゲーム',
    'ゲーム開始',
  ],
  en: [
    'Title menu: Play',
    'Tutorial',
    'Press Esc to return to the menu. ＊How to Play＊ ★ is you, the player. Move it left and ' +
        'right with the arrow keys (←→). ● :+10 points ■ :+30 points ▼ :+50 points ' +
        '▲ :-30 points Catch as many falling shapes as you can before time runs out ' +
        '(about 1 minute). To stop in the middle of a game, press Esc to return to the menu.',
    'Title menu: Tutorial',
    'Play',
    'The game begins',
    /^GAME OVER! SCORE:-?\d+$/,
    'Title menu: Play',
    'The game begins',
  ],
};

describe('the page\'s live region', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse({site: testSite});
  for (const language of Object.keys(kSaid)) {
    test(`says each screen, each menu entry chosen and the final score, in order, in ${language}`,
         async () => {
      const page = await web.browser.newPage();
      await page.evaluateOnNewDocument((script, language) => {
        window.Module = {
          arguments: ['--seed', '1', '--language', language, '/pixels.keys', 'end@6450'],
          preRun: [(module) => module.FS.writeFile('/pixels.keys', script)],
        };
        window.said = [];
        document.addEventListener('DOMContentLoaded', () => {
          const region = document.getElementById('announcer');
          new MutationObserver(() => window.said.push(region.textContent))
              .observe(region, {childList: true, characterData: true, subtree: true});
        });
      }, kScript, language);
      await page.goto(web.server.url);
      await waitInPage(page, () => window.Module?.snapshotStatus !== undefined, 60000);
      assert.equal(await page.evaluate(() => Module.snapshotStatus), 0);
      assert.equal(await page.evaluate(
          () => document.getElementById('announcer').getAttribute('aria-live')), 'polite');
      const said = await page.evaluate(() => window.said);
      assert.equal(said.length, kSaid[language].length, JSON.stringify(said));
      kSaid[language].forEach((expected, i) => {
        if (expected instanceof RegExp) {
          assert.match(said[i], expected);
        } else {
          assert.equal(said[i], expected);
        }
      });
      await page.close();
    });
  }
});
