// The live viewer on a phone: a touch screen 390 CSS pixels wide at three device pixels to one.
// The screen fits the width, sharp and in the viewer's own colours; the row of buttons offers
// the keys of the screen on show, and the prompt's text field types the line.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { ViewerPage, kPhone, launchBrowser, startServer } from './page_session.mjs';

const kMagazineDirectory = 'examples/magazine/';
// A touch target's least size, in CSS pixels.
const kSmallestTargetPx = 44;
// The long article's pages, and a bound well past them.
const kMostTaps = 40;

let site;
let browser;

before(async () => {
  site = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  site?.server.close();
});

// The buttons on show, by their names for a screen reader, and whether the text field is.
async function offered(viewer) {
  return viewer.page.evaluate(() => ({
    buttons: Array.from(document.querySelectorAll('#touch-keys button'))
      .filter((button) => button.checkVisibility())
      .map((button) => button.getAttribute('aria-label')),
    line: document.getElementById('touch-line').checkVisibility(),
  }));
}

// A tap on the button of this name; then the viewer's next wait.
async function tap(viewer, label) {
  const waits = await viewer.waits();
  await viewer.page.getByRole('button', { name: label, exact: true }).tap();
  await viewer.waitForKeyWait(waits);
}

// Every device pixel of the screen as the page shows it, against the colours of the canvas
// itself: null when each is one of them, else the first that is not.
async function foreignColour(viewer, box) {
  const png = await viewer.page.screenshot({ clip: box });
  return viewer.page.evaluate(async (shown) => {
    const canvas = document.getElementById('screen');
    const own = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set();
    for (let i = 0; i < own.length; i += 4) colours.add((own[i] << 16) | (own[i + 1] << 8) | own[i + 2]);
    const picture = await window.zelkPixels(shown);
    for (let i = 0; i < picture.data.length; i += 4) {
      const rgb = (picture.data[i] << 16) | (picture.data[i + 1] << 8) | picture.data[i + 2];
      if (!colours.has(rgb)) {
        const pixel = i / 4;
        return `x ${pixel % picture.width}, y ${Math.floor(pixel / picture.width)}: #${rgb.toString(16).padStart(6, '0')}`;
      }
    }
    return null;
  }, `data:image/png;base64,${png.toString('base64')}`);
}

test('on a phone the screen fits the width, sharp, in the viewer\'s colours', async () => {
  const viewer = await ViewerPage.open(browser, site.origin, { device: kPhone });
  const layout = await viewer.page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return {
      scrollWidth: document.documentElement.scrollWidth,
      clientWidth: document.documentElement.clientWidth,
      ratio: window.devicePixelRatio,
      left: box.left,
      width: box.width,
      height: box.height,
    };
  });
  assert.ok(layout.scrollWidth <= layout.clientWidth, `no sideways scrolling: ${JSON.stringify(layout)}`);
  assert.equal(layout.left, 0);
  assert.equal(layout.width, layout.clientWidth, 'the screen takes the whole width');
  const widthPx = layout.width * layout.ratio;
  const heightPx = Math.round(layout.height * layout.ratio);
  assert.ok(Number.isInteger(widthPx), `whole device pixels: ${widthPx}`);
  assert.equal(heightPx, Math.floor((widthPx * 3) / 4), '4:3');
  assert.equal(
    await foreignColour(viewer, { x: 0, y: 0, width: layout.width, height: Math.floor(layout.height) }),
    null,
  );
  assert.deepEqual(viewer.errors, []);
});

test('on a phone the buttons and the text field take a reader through the magazine', async () => {
  const viewer = await ViewerPage.open(browser, site.origin, { device: kPhone });
  assert.deepEqual(await offered(viewer), { buttons: ['Enter'], line: false });
  await tap(viewer, 'Enter');
  assert.deepEqual(await offered(viewer), { buttons: ['Enter'], line: true }, 'the prompt');

  // The field types into the line as the keyboard would, and erasing it erases the line.
  const field = viewer.page.locator('#touch-line');
  await field.tap();
  let waits = await viewer.waits();
  await field.pressSequentially(kMagazineDirectory);
  await viewer.waitForKeyWait(waits);
  await viewer.expectScreen('prompt');
  waits = await viewer.waits();
  await field.fill('');
  await viewer.waitForKeyWait(waits);

  // The empty line opens the magazine the page serves.
  await tap(viewer, 'Enter');
  const contents = await offered(viewer);
  assert.deepEqual(contents, { buttons: ['Enter', 'Up', 'Down', 'Q, quit'], line: false }, 'the contents');
  for (const label of contents.buttons) {
    const box = await viewer.page.getByRole('button', { name: label, exact: true }).boundingBox();
    assert.ok(box.width >= kSmallestTargetPx && box.height >= kSmallestTargetPx, `${label}: ${JSON.stringify(box)}`);
  }
  await tap(viewer, 'Down');
  await viewer.expectScreen('menu');
  await tap(viewer, 'Enter');
  await viewer.expectScreen('page');
  assert.deepEqual(await offered(viewer), { buttons: ['Enter', 'P, print the page'], line: false }, 'the article');
  await tap(viewer, 'P, print the page');
  assert.equal((await viewer.page.evaluate(() => window.zelkPrints)).length, 1, 'one tap, one print');

  let taps = 0;
  do {
    await tap(viewer, 'Enter');
    taps += 1;
  } while ((await viewer.screenDiffersFrom('menu')) !== null && taps < kMostTaps);
  await viewer.expectScreen('menu');
  await viewer.page.getByRole('button', { name: 'Q, quit', exact: true }).tap();
  assert.equal(await viewer.waitForEnd(), 0);
  assert.deepEqual(await offered(viewer), { buttons: [], line: false }, 'nothing once the viewer ends');
  assert.deepEqual(viewer.errors, []);
});

// A character code page 437 lacks is not typed into the line, and it leaves the field too, so
// that what the field holds is what the line holds and an erase in the field erases the line's
// own last character.
test('the text field holds only what the line took', async () => {
  const viewer = await ViewerPage.open(browser, site.origin, { device: kPhone });
  await tap(viewer, 'Enter');
  const field = viewer.page.locator('#touch-line');
  await field.tap();
  const waits = await viewer.waits();
  await field.pressSequentially('a\u20acb');
  await viewer.waitForKeyWait(waits);
  assert.equal(await field.inputValue(), 'ab');
  // The line as a screen reader has it: what the field holds, then the cursor's block.
  const text = await viewer.page.evaluate(() => document.getElementById('screen-text').textContent);
  assert.equal(text.split('\n')[13], '? ab\u2588');
  assert.deepEqual(viewer.errors, []);
});
