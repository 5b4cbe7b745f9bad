// The page's language: on a first visit the first of the browser's
// languages that the game has, else Japanese, the game's own; English after
// a click on a language button, kept for the next visit in the page's
// storage, and while the page may not use its storage for the visit at
// least; ?lang= in the address chooses too, and an unknown one is Japanese.
// The page's own texts and its lang attribute follow.
import assert from 'node:assert/strict';
import {before, describe, test} from 'node:test';

import {cursorEntry, desktopFrames, serveAndBrowse, waitForPicture, waitForProbe, waitInPage,
        kTestTimeoutMs} from './support.mjs';

// The menu stands still from its first frame on, whatever the seed.
const kMenuOnly = '0\n';

// The language buttons: the one in the keys line is the one a mouse meets.
async function languageButton(page) {
  await waitInPage(page, () => {
    const button = document.querySelector('#keys .language');
    return button && !button.hidden;
  }, 10000);
  return page.evaluate(() => {
    const button = document.querySelector('#keys .language');
    return {text: button.textContent, lang: button.lang};
  });
}

// What the page says around the canvas, and in which language it says so.
function pageTexts(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang,
    keys: document.getElementById('keys-line').textContent,
    name: document.getElementById('screen').getAttribute('aria-label'),
  }));
}
const kPageTexts = {
  ja: {lang: 'ja', keys: '↑ ↓ 選ぶ · Enter 決める · ← → 星を動かす · Esc メニューへ戻る',
       name: 'サンプルミニゲーム'},
  en: {lang: 'en', keys: '↑ ↓ choose · Enter select · ← → move the star · Esc back to the menu',
       name: 'Sample Mini Game'},
};

// A browser whose languages are each of these opens the page in the first
// of them the game has, or in Japanese; ?lang= still chooses over them.
const kBrowsersLanguages = [
  {languages: 'en-US,en', shown: 'en'},
  {languages: 'fr-FR,fr', shown: 'ja'},  // none the game has
  {languages: 'fr-FR,en-GB', shown: 'en'},
  {languages: 'ja-JP,en-US', shown: 'ja'},
];
for (const {languages, shown} of kBrowsersLanguages) {
  describe(`a browser in ${languages}`, {timeout: kTestTimeoutMs}, () => {
    const web = serveAndBrowse({languages});
    test(`opens the page in ${shown}, and ?lang= chooses over it`, async () => {
      const menus = {
        ja: desktopFrames(kMenuOnly, 1, {menu: 1}).menu,
        en: desktopFrames(kMenuOnly, 1, {menu: 1}, 'en').menu,
      };
      // The browser's own profile: a context of its own would have
      // Chromium's languages, not those it was started with.
      const page = await web.browser.newPage();
      await page.goto(web.server.url);
      await waitForPicture(page, menus[shown], 10000);
      assert.deepEqual(await pageTexts(page), kPageTexts[shown]);
      const other = shown === 'en' ? 'ja' : 'en';
      await page.goto(web.server.url + `?lang=${other}`);
      await waitForPicture(page, menus[other], 10000);
      assert.deepEqual(await pageTexts(page), kPageTexts[other]);
    });
  });
}

describe('the page\'s language', {timeout: kTestTimeoutMs}, () => {
  const web = serveAndBrowse();
  let menu;

  before(() => {
    menu = {
      ja: desktopFrames(kMenuOnly, 1, {menu: 1}).menu,
      en: desktopFrames(kMenuOnly, 1, {menu: 1}, 'en').menu,
    };
    assert.notDeepEqual(menu.ja, menu.en);
  });

  // A visitor of their own: storage that no other test has written.
  async function visit(path, {refuseStorage = false} = {}) {
    const visitor = await web.browser.createBrowserContext();
    const page = await visitor.newPage();
    if (refuseStorage) {
      // As a sandboxed frame or a browser that keeps nothing: the mere look
      // at the storage throws.
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'localStorage', {
          get: () => { throw new DOMException('The storage is refused.', 'SecurityError'); },
        });
      });
    }
    await page.goto(web.server.url + path);
    return {visitor, page};
  }

  test('a first visit is Japanese; the button switches to English and back, kept for the next',
       async () => {
    const {visitor, page} = await visit('');
    await waitForPicture(page, menu.ja, 10000);
    assert.deepEqual(await languageButton(page), {text: 'English', lang: 'en'});
    assert.deepEqual(await pageTexts(page), kPageTexts.ja);

    await page.click('#keys .language');
    await waitForPicture(page, menu.en, 5000);
    assert.deepEqual(await languageButton(page), {text: '日本語', lang: 'ja'});
    assert.deepEqual(await pageTexts(page), kPageTexts.en);
    // The keys stay the game's: Down and Up still move the cursor.
    await page.keyboard.press('ArrowDown');
    assert.equal(await waitForProbe(page, cursorEntry, (entry) => entry === 1, 5000), 1);
    await page.keyboard.press('ArrowUp');
    await waitForPicture(page, menu.en, 5000);

    await page.reload();
    await waitForPicture(page, menu.en, 10000);
    assert.deepEqual(await languageButton(page), {text: '日本語', lang: 'ja'});
    // Kept under a key of the game's own, nothing else of the origin's.
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)),
                     ['io.github.minigame.minigame.language']);

    await page.click('#keys .language');
    await waitForPicture(page, menu.ja, 5000);
    await page.reload();
    await waitForPicture(page, menu.ja, 10000);
    await visitor.close();
  });

  const kAddresses = [
    {path: '?lang=en', shown: 'en'},
    {path: '?lang=EN', shown: 'en'},
    {path: '?lang=en-US', shown: 'en'},
    {path: '?lang=en_GB', shown: 'en'},
    {path: '?lang=ja', shown: 'ja'},
    {path: '?lang=xx', shown: 'ja'},
    {path: '?lang=fr-CA', shown: 'ja'},
    {path: '?lang=', shown: 'ja'},
  ];
  for (const {path, shown} of kAddresses) {
    test(`${path} shows the ${shown === 'en' ? 'English' : 'Japanese'} menu`, async () => {
      const {visitor, page} = await visit(path);
      await waitForPicture(page, menu[shown], 10000);
      await visitor.close();
    });
  }

  test('the address chooses over the choice kept', async () => {
    const {visitor, page} = await visit('');
    await languageButton(page);
    await page.click('#keys .language');
    await waitForPicture(page, menu.en, 5000);
    await page.goto(web.server.url + '?lang=ja');
    await waitForPicture(page, menu.ja, 10000);
    await visitor.close();
  });

  test('a page that may not use its storage still plays in the language chosen', async () => {
    const {visitor, page} = await visit('', {refuseStorage: true});
    await waitForPicture(page, menu.ja, 10000);
    await languageButton(page);
    await page.click('#keys .language');
    await waitForPicture(page, menu.en, 5000);
    await page.goto(web.server.url + '?lang=en');
    await waitForPicture(page, menu.en, 10000);
    await visitor.close();
  });
});
