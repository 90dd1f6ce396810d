// Where the live viewer's magazine comes from, in headless Chromium: the folder the page serves,
// as the current folder; the site's ZIP; a chosen ZIP with a damaged article; a dropped folder
// and archive.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ViewerPage, launchBrowser, sourceDir, startServer, webDir } from './page_session.mjs';

const kMagazineDirectory = 'examples/magazine/';
const kFirstLineOfTheLongArticle = 'The long life of the plain text file';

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

// The magazine the page serves is the current folder, as the folder a program starts in: an
// empty line opens it, and its path from the top of the site does too.
test('an empty line at the prompt opens the magazine the page serves', async () => {
  const viewer = await ViewerPage.open(browser, site.origin);
  assert.match(await viewer.page.textContent('#magazine-note'), /press Enter alone/);
  assert.equal(await viewer.page.isVisible('#touch-keys'), false, 'no buttons without a touch screen');
  await viewer.keys('Enter', 'Enter', 'ArrowDown');
  await viewer.expectScreen('menu');
  await viewer.page.keyboard.press('q');
  assert.equal(await viewer.waitForEnd(), 0);

  const waits = await viewer.waits();
  await viewer.page.click('#start-again');
  await viewer.waitForKeyWait(waits);
  await viewer.keys('Enter', { text: `/${kMagazineDirectory}` }, 'Enter', 'ArrowDown');
  await viewer.expectScreen('menu');
  assert.deepEqual(viewer.errors, []);
});

test("the site's ZIP opens, and a chosen ZIP with a damaged article stops with error 72", async () => {
  const viewer = await ViewerPage.open(browser, `${site.origin}/?magazine=ZELK.ZIP`);
  // The archive holds the files side by side: the magazine is the current directory.
  await viewer.keys('Enter', 'Enter', 'ArrowDown');
  await viewer.expectScreen('menu');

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
    await viewer.expectScreen('menu');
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
  await viewer.expectScreen('menu');

  // Dropped in the middle of a run: the run ends and the next starts with the archive.
  await drop(viewer, join(webDir, 'ZELK.ZIP'));
  assert.match(await viewer.page.textContent('#magazine-note'), /press Enter alone/);
  await viewer.keys('Enter', 'Enter', 'ArrowDown');
  await viewer.expectScreen('menu');
  assert.deepEqual(viewer.errors, []);
});
