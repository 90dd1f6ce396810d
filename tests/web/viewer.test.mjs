// The live viewer in headless Chromium on a desktop: a reader's whole path with the screens
// compared with the golden pictures and the printout in the viewer's glyphs, the first article
// against the viewer's own screen and text of it, and the page opened from the disk.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { ViewerPage, kPrintFont, launchBrowser, sourceDir, startServer, webDir } from './page_session.mjs';

const kMagazineDirectory = 'examples/magazine/';
const kFirstLineOfTheLongArticle = 'The long life of the plain text file';
const kPageLines = 24;
const kColumns = 80;
// The long article's pages, and a bound well past them.
const kMostEnters = 40;
const kPrintFamily = 'ZELK 437';
// The first article's first page as the viewer itself shows it on the in-memory platform: the
// export's picture of it.
const kFirstArticlePage = 'article-1-page-1';

let site;
let browser;
let exported;

before(async () => {
  exported = mkdtempSync(join(tmpdir(), 'zelk-web-export-'));
  execFileSync(process.env.ZELK_PROGRAM, ['--export', join(exported, 'site'), join(sourceDir, kMagazineDirectory)], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  site = await startServer([['/reference/', join(exported, 'site')]]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  site?.server.close();
  if (exported) rmSync(exported, { recursive: true, force: true });
});

// The sample's folder chosen with the page's folder button, by its parent: its files keep their
// path below the parent, so the magazine is typed as examples/magazine/, as the golden pictures
// have it.
test('a reader goes from the title through the menu and an article to the end', async () => {
  const viewer = await ViewerPage.open(browser, site.origin);
  const waits = await viewer.waits();
  await viewer.page.setInputFiles('#choose-folder', join(sourceDir, 'examples'));
  await viewer.waitForKeyWait(waits);
  assert.match(await viewer.page.textContent('#magazine-note'), /type examples\/magazine\/$/);
  await viewer.expectScreen('title');

  await viewer.keys('Enter', { text: kMagazineDirectory });
  await viewer.expectScreen('prompt');

  await viewer.keys('Enter', 'ArrowDown');
  await viewer.expectScreen('menu');

  await viewer.keys('Enter');
  await viewer.expectScreen('page');

  await viewer.keys('p');
  const prints = await viewer.page.evaluate(() => window.zelkPrints);
  assert.equal(prints.length, 1, 'P opens the print dialog once');
  assert.equal(prints[0].glyphsLoaded, true, "with the viewer's glyphs loaded");
  const printed = prints[0].text.split('\n');
  assert.equal(printed[0], kFirstLineOfTheLongArticle);
  assert.equal(printed.length, kPageLines + 1, 'the 24 lines of the page, each ended');
  await viewer.page.emulateMedia({ media: 'print' });
  assert.equal(await viewer.page.isVisible('#print-page'), true, 'the printout shows the text');
  assert.equal(await viewer.page.isVisible('#screen'), false, 'and not the screen');
  const font = await viewer.page.evaluate(
    ({ shorthand, family }) => {
      const style = getComputedStyle(document.querySelector('#print-page pre'));
      return {
        family: style.fontFamily,
        size: style.fontSize,
        lineHeight: style.lineHeight,
        ready: document.fonts.check(shorthand),
        faces: Array.from(document.fonts)
          .filter((face) => face.family.replaceAll('"', '') === family)
          .map((face) => face.status),
      };
    },
    { shorthand: kPrintFont, family: kPrintFamily },
  );
  assert.deepEqual(font, {
    family: `"${kPrintFamily}", monospace`,
    size: '16px',
    lineHeight: '16px',
    ready: true,
    faces: ['loaded'],
  });
  await viewer.page.emulateMedia({ media: 'screen' });
  // The printed lines are the screen's rows here: none of the page's lines reaches 80 columns.
  assert.ok(printed.every((line) => [...line].length < kColumns));
  assert.equal(await viewer.printoutDiffersFrom('page', kPageLines), null);
  await viewer.expectScreen('page');

  // Enter pages on to the end of the article and then back to the menu, the entry kept.
  let enters = 0;
  do {
    await viewer.keys('Enter');
    enters += 1;
  } while ((await viewer.screenDiffersFrom('menu')) !== null && enters < kMostEnters);
  await viewer.expectScreen('menu');

  await viewer.page.keyboard.press('q');
  assert.equal(await viewer.waitForEnd(), 0);
  assert.equal(await viewer.page.isVisible('#screen'), false);
  assert.equal(await viewer.page.isVisible('#start-again'), true);

  const waitsBefore = await viewer.waits();
  await viewer.page.click('#start-again');
  await viewer.waitForKeyWait(waitsBefore);
  await viewer.expectScreen('title');
  assert.deepEqual(viewer.errors, []);
});

// The screen's text for assistive technology, as the browser's accessibility tree has it: the
// text of the live region. Each row without its blanks at the end, and no empty rows at the end.
async function screenTextRead(viewer) {
  const session = await viewer.page.context().newCDPSession(viewer.page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const live = nodes.filter((node) => !node.ignored && node.properties?.some(
    (property) => property.name === 'live' && property.value.value === 'polite'));
  assert.equal(live.length, 1, 'one live region');
  const text = (live[0].childIds ?? []).map((id) => byId.get(id)?.name?.value ?? '').join('');
  await session.detach();
  return rows(text);
}

function rows(text) {
  return text.split('\n').map((row) => row.trimEnd()).join('\n').trimEnd();
}

// Its catalogue name is "EDITOR.TXT " with a blank: the file is found by the host's name rules.
// Its text reaches assistive technology as the viewer's own export has it.
test('the first article opens at its first page, as the viewer shows it', async () => {
  const viewer = await ViewerPage.open(browser, site.origin);
  assert.match(
    await screenTextRead(viewer),
    /^\n{11} +ZELK MAGAZINE VIEW\n{3} +PRESS \[ENTER\] TO CONTINUE$/,
    'the title, its picture read as the letters it shows',
  );
  await viewer.keys('Enter', 'Enter');
  await viewer.keys('Enter');
  assert.deepEqual(await viewer.runState(), { state: 'waiting', report: '' });
  await viewer.expectScreen(kFirstArticlePage, `/reference/${kFirstArticlePage}.png`);
  const exported = await viewer.page.evaluate(async (address) => {
    const html = await (await fetch(address)).text();
    return new DOMParser().parseFromString(html, 'text/html').querySelector('pre.screen').textContent;
  }, `/reference/${kFirstArticlePage}.html`);
  assert.equal(await screenTextRead(viewer), rows(exported));
  assert.equal(await viewer.page.getAttribute('html', 'lang'), 'en');
  assert.deepEqual(viewer.errors, []);
});

// Browsers load no module from the file system: the page says what to do instead.
test('opened from the disk, the page says it must be served over HTTP', async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(webDir, 'index.html')).href);
  assert.match(await page.textContent('#magazine-note'), /must be served over HTTP.*make web-serve/);
  await page.close();
});
