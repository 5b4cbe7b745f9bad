// The page's language: Japanese, the game's own, on a first visit; English
// after a click on a language button, kept for the next visit in the page's
// storage, and while the page may not use its storage for the visit at
// least; ?lang= in the address chooses too, and an unknown one is Japanese.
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

    await page.click('#keys .language');
    await waitForPicture(page, menu.en, 5000);
    assert.deepEqual(await languageButton(page), {text: '日本語', lang: 'ja'});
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
