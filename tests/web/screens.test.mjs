// The shipped page played with real key presses: the menu, the tutorial and
// back, the game. Static screens must equal the desktop's frames exactly.
import assert from 'node:assert/strict';
import {before, describe, test} from 'node:test';

import {canvasPixels, desktopFrames, inkIn, serveAndBrowse, waitForPicture, waitInPage,
        kTestTimeoutMs} from './support.mjs';

const kYellow = '255,255,0';
const kWhite = '255,255,255';
const kRed = '255,0,0';
const kGreen = '0,255,0';
const kBlue = '0,0,255';
const kCredit = '255,120,110';

// Where the menu's lines stand and in which colour: the rectangle holding
// each line's cells (left, top, right, bottom).
const kMenu = [
  {what: 'title', rect: [55, 120, 640, 156], colour: kYellow},
  {what: 'how to choose', rect: [200, 170, 640, 192], colour: kWhite},
  {what: 'cursor', rect: [350, 300, 372, 322], colour: kGreen},
  {what: 'game entry', rect: [380, 300, 640, 322], colour: kRed},
  {what: 'tutorial entry', rect: [380, 330, 640, 352], colour: kBlue},
  {what: 'credit', rect: [545, 450, 640, 472], colour: kCredit},
];
const kSecondEntryCursor = [350, 330, 372, 352];

// The desktop's frames of the same key presses: Down, Enter, Esc.
const kScript = '0\n40 Down\n41\n60 Enter\n61\n100 Esc\n101\n';

// The game seeds its random numbers from the clock when it starts, and each
// kind's first fall is hidden, so with the clock's own seed the first symbol
// to be seen may come with the fifth fall, eight seconds in, or later still.
// The page's clock is held at a seed whose second fall, 1.6 s in, shows: a
// red circle in column 2.
const kSeed = 5;
const kFirstShownColumn = [64, 96];

function onlyColour(pixels, rect) {
  return [...inkIn(pixels, rect).keys()];
}

describe('the shipped page', {timeout: kTestTimeoutMs}, () => {
  // One page for all the tests, each going on from where the last left it.
  const web = serveAndBrowse({keepPages: true});
  let page;
  let desktop;

  before(async () => {
    desktop = desktopFrames(kScript, 1, {menu: 20, tutorial: 80, back: 120});
    page = await web.browser.newPage();
    await page.evaluateOnNewDocument((seed) => {
      Date.now = () => seed;
    }, kSeed);
    await page.goto(web.server.url);
  });

  test('the title is DxLib and the canvas is shown whole, sharp, centred', async () => {
    assert.equal(await page.title(), 'DxLib');
    // Twice the game's size fits beside the keys line, three times does not.
    await page.setViewport({width: 1400, height: 1100});
    await waitInPage(page, () => document.getElementById('screen').clientWidth === 1280, 5000);
    const layout = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      return {width: box.width, height: box.height, left: box.left, right: innerWidth - box.right,
              rendering: getComputedStyle(canvas).imageRendering};
    });
    assert.equal(layout.rendering, 'pixelated');
    assert.deepEqual([layout.width, layout.height], [1280, 960]);
    assert.ok(Math.abs(layout.left - layout.right) <= 1, `${layout.left} vs ${layout.right}`);
  });

  test('the menu shows its texts in their colours at their places', async () => {
    await waitInPage(page, () => window.Module?.kit !== undefined, 10000);
    await waitForPicture(page, desktop.menu, 10000);
    const pixels = await canvasPixels(page);
    for (const {what, rect, colour} of kMenu) {
      assert.deepEqual(onlyColour(pixels, rect), [colour], what);
      assert.ok(inkIn(pixels, rect).get(colour) > 20, `${what} has ink`);
    }
    assert.deepEqual(onlyColour(pixels, kSecondEntryCursor), [], 'one cursor');
    let total = 0;
    for (const count of inkIn(pixels, [0, 0, 640, 480]).values()) {
      total += count;
    }
    let inLines = 0;
    for (const {rect} of kMenu) {
      for (const count of inkIn(pixels, rect).values()) {
        inLines += count;
      }
    }
    assert.equal(total, inLines, 'nothing is drawn outside the lines');
  });

  test('Down and Enter open the tutorial, Esc goes back to the menu', async () => {
    await page.keyboard.press('ArrowDown');
    await waitInPage(page, () => {
      const data = document.getElementById('screen').getContext('2d')
                       .getImageData(350, 330, 22, 22).data;
      return data.some((v, i) => i % 4 === 1 && v === 255);
    }, 5000);
    assert.deepEqual(onlyColour(await canvasPixels(page), [350, 300, 372, 322]), [], 'one cursor');
    await page.keyboard.press('Enter');
    await waitForPicture(page, desktop.tutorial, 5000);
    await page.keyboard.press('Escape');
    await waitForPicture(page, desktop.back, 5000);
  });

  test('Enter on the game entry starts the game: star, HUD, border, a falling symbol', async () => {
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    // The top row of the falling symbol's ink, -1 while none is drawn (the
    // first symbol's fall is not; the second one's is, from the top).
    const symbolTop = () => {
      const data = document.getElementById('screen').getContext('2d')
                       .getImageData(32, 0, 576, 440).data;
      for (let i = 0; i < data.length; i += 4) {
        const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
        if ((r === 255 && g === 0 && b === 0) || (r === 0 && g === 255 && b === 0) ||
            (r === 0 && g === 0 && b === 255)) {
          return Math.floor(i / 4 / 576);
        }
      }
      return -1;
    };
    const topOfSymbol = `(${symbolTop})()`;
    // Clear of the HUD above and the star below.
    await waitInPage(page, (f) => {
      const top = new Function(`return ${f}`)();
      return top >= 60 && top < 200;
    }, 8000, topOfSymbol);
    const top = await page.evaluate(topOfSymbol);
    const pixels = await canvasPixels(page);
    assert.deepEqual(onlyColour(pixels, [kFirstShownColumn[0], 40, kFirstShownColumn[1], 440]),
                     [kRed], 'the red circle in its column');
    assert.deepEqual(onlyColour(pixels, [32, 40, kFirstShownColumn[0], 440]), [], 'left of it');
    assert.deepEqual(onlyColour(pixels, [kFirstShownColumn[1], 40, 608, 440]), [], 'right of it');
    assert.deepEqual(onlyColour(pixels, [320, 448, 352, 480]), [kWhite], 'the star');
    assert.deepEqual(onlyColour(pixels, [0, 0, 200, 20]), [kWhite], 'the score');
    assert.deepEqual(onlyColour(pixels, [0, 20, 320, 40]), [kWhite], 'the time left');
    assert.ok(inkIn(pixels, [15, 40, 31, 460]).get(kWhite) > 100, 'the left wall');
    assert.ok(inkIn(pixels, [620, 0, 636, 460]).get(kWhite) > 100, 'the right wall');
    assert.ok(inkIn(pixels, [0, 465, 320, 480]).get(kWhite) > 50, 'the floor');
    await waitInPage(page, (f, from) => new Function(`return ${f}`)() > from + 20, 2000,
                     topOfSymbol, top);
  });
});
