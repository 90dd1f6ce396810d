// The live viewer in headless Chromium: a reader's whole path with the screens compared with
// the golden pictures and the printout in the viewer's glyphs, the first article against the
// viewer's own screen of it, a magazine from the site's ZIP, a chosen ZIP with a damaged
// article, and a dropped folder and archive.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

async function expectScreen(viewer, name) {
  assert.equal(await viewer.screenDiffersFrom(name), null);
}

test('a reader goes from the title through the menu and an article to the end', async () => {
  const viewer = await ViewerPage.open(browser, site.origin);
  await expectScreen(viewer, 'title');

  await viewer.keys('Enter', { text: kMagazineDirectory });
  await expectScreen(viewer, 'prompt');

  await viewer.keys('Enter', 'ArrowDown');
  await expectScreen(viewer, 'menu');

  await viewer.keys('Enter');
  await expectScreen(viewer, 'page');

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
  await expectScreen(viewer, 'page');

  // Enter pages on to the end of the article and then back to the menu, the entry kept.
  let enters = 0;
  do {
    await viewer.keys('Enter');
    enters += 1;
  } while ((await viewer.screenDiffersFrom('menu')) !== null && enters < kMostEnters);
  await expectScreen(viewer, 'menu');

  await viewer.page.keyboard.press('q');
  assert.equal(await viewer.waitForEnd(), 0);
  assert.equal(await viewer.page.isVisible('#screen'), false);
  assert.equal(await viewer.page.isVisible('#start-again'), true);

  const waits = await viewer.waits();
  await viewer.page.click('#start-again');
  await viewer.waitForKeyWait(waits);
  await expectScreen(viewer, 'title');
  assert.deepEqual(viewer.errors, []);
});

// Its catalogue name is "EDITOR.TXT " with a blank: the file is found by the host's name rules.
test('the first article opens at its first page, as the viewer shows it', async () => {
  const viewer = await ViewerPage.open(browser, site.origin);
  await viewer.keys('Enter', { text: kMagazineDirectory });
  await viewer.keys('Enter');
  await viewer.keys('Enter');
  assert.deepEqual(await viewer.runState(), { state: 'waiting', report: '' });
  assert.equal(await viewer.screenDiffersFrom(kFirstArticlePage, `/reference/${kFirstArticlePage}.png`), null);
  assert.deepEqual(viewer.errors, []);
});

test("the site's ZIP opens, and a chosen ZIP with a damaged article stops with error 72", async () => {
  const viewer = await ViewerPage.open(browser, `${site.origin}/?magazine=ZELK.ZIP`);
  // The archive holds the files side by side: the magazine is the current directory.
  await viewer.keys('Enter', 'Enter', 'ArrowDown');
  await expectScreen(viewer, 'menu');

  const folder = mkdtempSync(join(tmpdir(), 'zelk-web-'));
  try {
    cpSync(join(sourceDir, 'examples', 'magazine'), join(folder, 'magazine'), { recursive: true });
    // Stored, not deflated, so that a byte of the long article can be changed in place: its
    // checksum no longer holds.
    const archive = join(folder, 'DAMAGED.ZIP');
    execFileSync('zip', ['-q', '-0', '-r', archive, 'magazine'], { cwd: folder });
    const bytes = readFileSync(archive);
    const at = bytes.indexOf(kFirstLineOfTheLongArticle);
    assert.notEqual(at, -1);
    bytes[at] ^= 0x20;
    writeFileSync(archive, bytes);

    const waits = await viewer.waits();
    await viewer.page.setInputFiles('#choose-zip', archive);
    await viewer.waitForKeyWait(waits);
    await viewer.keys('Enter', { text: 'magazine/' }, 'Enter', 'ArrowDown');
    await expectScreen(viewer, 'menu');
    await viewer.page.keyboard.press('Enter');
    assert.equal(await viewer.waitForEnd(), 72);
    const report = await viewer.page.textContent('#start-screen');
    assert.match(report, /^\nError 72 at pgm-ctr: \d+$/);
    const colour = await viewer.page.$eval('#start-screen span', (span) => span.style.color);
    assert.equal(colour, 'rgb(170, 170, 170)', 'light grey, as on the terminal');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  assert.deepEqual(viewer.errors, []);
});

// A real drop of a file or folder of this machine, as the browser gets it from the desktop;
// then the viewer's next wait.
async function drop(viewer, path) {
  const session = await viewer.page.context().newCDPSession(viewer.page);
  const data = { items: [], files: [path], dragOperationsMask: 1 };
  const waits = await viewer.waits();
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', { type, x: 320, y: 240, data });
  }
  await viewer.waitForKeyWait(waits);
}

test('a folder or a ZIP dropped on the page is the magazine', async () => {
  const viewer = await ViewerPage.open(browser, site.origin);
  await drop(viewer, join(sourceDir, 'examples', 'magazine'));
  assert.match(await viewer.page.textContent('#magazine-note'), /type magazine\/$/);
  await viewer.keys('Enter', { text: 'magazine/' }, 'Enter', 'ArrowDown');
  await expectScreen(viewer, 'menu');

  // Dropped in the middle of a run: the run ends and the next starts with the archive.
  await drop(viewer, join(webDir, 'ZELK.ZIP'));
  assert.match(await viewer.page.textContent('#magazine-note'), /press Enter alone/);
  await viewer.keys('Enter', 'Enter', 'ArrowDown');
  await expectScreen(viewer, 'menu');
  assert.deepEqual(viewer.errors, []);
});
