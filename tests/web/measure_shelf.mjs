// The first search on an exported shelf (scripts/measure-shelf.sh): from the word typed into
// the shelf's search box to its results shown, in a fresh browser context each run, so that
// Pagefind's script, its WebAssembly and the index's pieces are fetched anew every time, from
// this machine's loopback.
//
//   ZELK_SHELF=SITE node tests/web/measure_shelf.mjs WORD...   (RUNS=10)
import { launchBrowser, startServer } from './page_session.mjs';

const kRuns = Number(process.env.RUNS ?? 10);
const words = process.argv.slice(2);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Typed as one input event (a word pasted, or the last key of it), timed on the page's own
// clock until the first result's title is in the page: the search box's wait after a key, the
// fetches and the search itself.
async function firstSearchMs(browser, origin, word) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  await page.waitForSelector('.pagefind-ui__search-input');
  const result = await page.evaluate(async (typed) => {
    const input = document.querySelector('.pagefind-ui__search-input');
    const shown = new Promise((resolve) => {
      const check = () => document.querySelector('.pagefind-ui__result-link');
      const observer = new MutationObserver(() => {
        if (check()) {
          observer.disconnect();
          resolve(performance.now());
        }
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const start = performance.now();
    input.value = typed;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const end = await shown;
    return { ms: end - start, results: document.querySelectorAll('.pagefind-ui__result').length };
  }, word);
  await context.close();
  return result;
}

const { server, origin } = await startServer([['/', process.env.ZELK_SHELF]]);
const browser = await launchBrowser();
try {
  console.log('| word | runs | median ms | slowest ms | results shown |');
  console.log('|---|---|---|---|---|');
  for (const word of words) {
    const times = [];
    let results = 0;
    for (let run = 0; run < kRuns; ++run) {
      const { ms, results: shown } = await firstSearchMs(browser, origin, word);
      times.push(ms);
      results = shown;
    }
    console.log(`| ${word} | ${kRuns} | ${median(times).toFixed(0)} | ${Math.max(...times).toFixed(0)} | ${results} |`);
  }
} finally {
  await browser.close();
  server.close();
}
