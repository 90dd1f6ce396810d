// Archives that would take the page's memory or time without bounds, served as the page's
// magazine: each stops the viewer with its report line, error 72 for damage and 14 for memory
// that runs out, and the page goes on answering.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ViewerPage, launchBrowser, startServer } from './page_session.mjs';
import { catalogueArchive, hostileArchives } from './zip_fixtures.mjs';

const kReport = (number) => new RegExp(`^\\nError ${number} at pgm-ctr: \\d+$`);
const kDamaged = 72;
const kOutOfMemory = 14;

let archives;
let folder;
let site;
let browser;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'zelk-web-archives-'));
  archives = hostileArchives().map(({ name, bytes }, i) => {
    writeFileSync(join(folder, `${i}.zip`), bytes);
    return { name, address: `/archives/${i}.zip` };
  });
  writeFileSync(join(folder, 'catalogue.zip'), catalogueArchive());
  site = await startServer([['/archives/', folder]]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  site?.server.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// The page serving the archive; Enter on the title and an empty line at the prompt open its
// catalogue. The exit status and report line, and the page, which Start again runs again.
async function openCatalogueOf(address, options) {
  const viewer = await ViewerPage.open(browser, `${site.origin}/?magazine=${address}`, options);
  await viewer.keys('Enter', 'Enter');
  const status = await viewer.waitForEnd();
  const { report } = await viewer.runState();
  await viewer.startAgain();
  assert.deepEqual(viewer.errors, []);
  await viewer.page.context().close();
  return { status, report };
}

// All at once: every one is bounded in memory and time, or the test shows it.
test('each hostile archive stops the viewer with error 72, and the page answers', async () => {
  await Promise.all(
    archives.map(async ({ name, address }) => {
      const { status, report } = await openCatalogueOf(address);
      assert.equal(status, kDamaged, name);
      assert.match(report, kReport(kDamaged), name);
    }),
  );
});

// The browser's inflater failing as it does when it cannot get memory for its output.
const kInflaterOutOfMemory = `
  window.DecompressionStream = class extends TransformStream {
    constructor() {
      super({ transform() { throw new RangeError('Array buffer allocation failed'); } });
    }
  };`;

test('memory that runs out while a member is inflated stops the viewer with error 14', async () => {
  const { status, report } = await openCatalogueOf('/archives/catalogue.zip', { initScript: kInflaterOutOfMemory });
  assert.equal(status, kOutOfMemory);
  assert.match(report, kReport(kOutOfMemory));
});
