// A shelf of three issues exported with --search, in headless Chromium: the shelf lists them in
// order with their article counts and pictures; a word that only the third issue holds is found
// from the shelf's search box and its result opens the page that holds it; on a phone no page
// scrolls sideways and every link is large enough for a finger.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { kPhone, launchBrowser, startServer } from './page_session.mjs';

// A word of the third issue alone, and its article's line.
const kOnlyInTheThird = 'zeppelin';
const kPhoneLinkHeightPx = 44;

// A magazine as DOS writes it: code page 437 lines ending in CR LF, a catalogue of entries whose
// first 11 characters name the files.
function writeMagazine(folder, articles) {
  mkdirSync(folder, { recursive: true });
  const dos = (lines) => Buffer.from(lines.map((line) => `${line}\r\n`).join(''), 'latin1');
  const entries = articles.map(({ file, title }) => `${file.padEnd(12)}${title}`);
  writeFileSync(join(folder, 'VIEW.DAT'), dos([String(entries.length), ...entries]));
  for (const { file, lines } of articles) writeFileSync(join(folder, file), dos(lines));
}

const kIssues = [
  { folder: 'Issue 1994-01', articles: 2 },
  { folder: 'issue-1994-02', articles: 1 },
  { folder: 'ISSUE-1994-03', articles: 3 },
];

let scratch;
let shelf;
let site;
let browser;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'zelk-web-shelf-'));
  const article = (n, word) => ({
    file: `ART${n}.TXT`,
    title: `Article ${n} on ${word}`,
    // Framed, so the box drawing stands beside the words it must not join.
    lines: [`\xC9\xCD\xCD${word}\xCD\xCD\xBB`, '', `All about ${word}s, and more about ${word}s.`],
  });
  const words = [['apple', 'pear'], ['plum'], ['cherry', kOnlyInTheThird, 'fig']];
  kIssues.forEach(({ folder }, i) => {
    writeMagazine(join(scratch, folder), words[i].map((word, n) => article(n + 1, word)));
  });
  shelf = join(scratch, 'shelf');
  execFileSync(process.env.ZELK_PROGRAM, ['--export', shelf, '--search', ...kIssues.map(({ folder }) => join(scratch, folder))], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  site = await startServer([['/shelf/', shelf]]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  site?.server.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

test('the shelf lists the issues in order with their article counts and pictures', async () => {
  const page = await browser.newPage();
  await page.goto(`${site.origin}/shelf/`);
  const issues = await page.$$eval('ul.shelf li', (items) =>
    items.map((item) => {
      const picture = item.querySelector('img');
      return {
        name: item.querySelector('a.issue').textContent,
        href: item.querySelector('a.issue').getAttribute('href'),
        count: item.querySelector('span').textContent,
        picture: picture.complete ? `${picture.naturalWidth}x${picture.naturalHeight}` : 'loading',
      };
    }),
  );
  // Lazy pictures load as they come into view: the shelf is one screen here.
  await page.waitForFunction(() => [...document.images].every((image) => image.complete));
  const pictures = await page.$$eval('ul.shelf img', (images) => images.map((image) => `${image.naturalWidth}x${image.naturalHeight}`));
  assert.deepEqual(
    issues.map(({ name, href, count }) => ({ name, href, count })),
    [
      { name: 'Issue 1994-01', href: 'issue-1994-01/index.html', count: '2 articles' },
      { name: 'issue-1994-02', href: 'issue-1994-02/index.html', count: '1 article' },
      { name: 'ISSUE-1994-03', href: 'issue-1994-03/index.html', count: '3 articles' },
    ],
  );
  assert.deepEqual(pictures, ['640x480', '640x480', '640x480']);
  await page.close();
});

test("a word of the third issue alone is found from the shelf, and its result opens its page", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${site.origin}/shelf/`);
  await page.locator('.pagefind-ui__search-input').fill(kOnlyInTheThird);
  const results = page.locator('.pagefind-ui__result-link');
  await results.first().waitFor();
  assert.equal(await results.count(), 1);
  // The title is the article's entry in the contents (its blanks as one); the excerpt has the
  // word, and no frame.
  assert.equal(await results.first().textContent(), `ART2.TXT Article 2 on ${kOnlyInTheThird}`);
  const excerpt = await page.locator('.pagefind-ui__result-excerpt').first().textContent();
  assert.match(excerpt, new RegExp(kOnlyInTheThird));
  assert.doesNotMatch(excerpt, /[\u2500-\u259F]/);

  await results.first().click();
  await page.waitForURL(/issue-1994-03\/article-2-page-1\.html/);
  assert.match(await page.textContent('pre.screen'), new RegExp(`All about ${kOnlyInTheThird}s`));
  assert.deepEqual(errors, []);
  await page.close();
});

test('on a phone no page scrolls sideways and every link is large enough to touch', async () => {
  const context = await browser.newContext(kPhone);
  const page = await context.newPage();
  for (const address of ['/shelf/', '/shelf/issue-1994-03/index.html', '/shelf/issue-1994-03/article-1-page-1.html']) {
    await page.goto(`${site.origin}${address}`);
    await page.evaluate(() => document.fonts.ready);
    const { scrollWidth, clientWidth } = await page.evaluate(() => ({
      scrollWidth: document.documentElement.scrollWidth,
      clientWidth: document.documentElement.clientWidth,
    }));
    assert.ok(scrollWidth <= clientWidth, `${address}: ${scrollWidth} px wide on a ${clientWidth} px screen`);
    const small = await page.$$eval(
      'a',
      (links, least) =>
        links
          .filter((link) => link.getClientRects().length > 0)
          .map((link) => ({ text: link.textContent, height: link.getBoundingClientRect().height }))
          .filter(({ height }) => height < least),
      kPhoneLinkHeightPx,
    );
    assert.deepEqual(small, [], address);
  }
  // The article keeps its 80 columns, scaled: a row of the screen is the phone's width.
  await page.goto(`${site.origin}/shelf/issue-1994-03/article-1-page-1.html`);
  const screen = await page.$eval('pre.screen', (pre) => pre.getBoundingClientRect().width);
  assert.ok(screen > 380 && screen <= 390, `the screen is ${screen} px wide`);
  await context.close();
});
