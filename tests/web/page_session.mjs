// Support for the live viewer's tests: a static server for the built page, Debian's Chromium
// driven by playwright-core, and the page's screen compared with the golden pictures.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile, mkdir, writeFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { extname, join, normalize, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

// Set by scripts/test-web.sh.
export const webDir = process.env.ZELK_WEB_DIR;
export const sourceDir = process.env.ZELK_SOURCE_DIR;
const nodeModules = process.env.ZELK_NODE_MODULES;
const actualDir = process.env.ZELK_ACTUAL_DIR;

const { chromium } = await import(pathToFileURL(join(nodeModules, 'playwright-core', 'index.mjs')).href);

const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.zip': 'application/zip',
};

// Serves the page at / and the golden pictures at /golden/, on the loopback only; more
// folders can be given as [prefix, folder] pairs.
export async function startServer(moreRoots = []) {
  const roots = [
    ...moreRoots,
    ['/golden/', join(sourceDir, 'docs', 'screens')],
    ['/', webDir],
  ];
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const [prefix, root] = roots.find(([start]) => path.startsWith(start));
    const relative = path.slice(prefix.length) || 'index.html';
    const file = normalize(join(root, relative));
    if (!file.startsWith(resolve(root))) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      const type = kContentTypes[extname(file).toLowerCase()] ?? 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

function chromiumPath() {
  if (process.env.ZELK_CHROMIUM) return process.env.ZELK_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// Chromium without the background connections that a closed network refuses; Playwright
// passes --no-sandbox itself.
export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync'],
  });
}

// The printed page's font (web/page.css).
export const kPrintFont = '16px "ZELK 437"';

// Every call of the page's window.print: the text it was to print, and whether the printed
// page's glyphs were loaded then, as the print dialog lays the sheets out at once.
const kPrintSpy = `
  window.zelkPrints = [];
  const print = window.print.bind(window);
  window.print = () => {
    window.zelkPrints.push({
      text: document.getElementById('print-page').textContent,
      glyphsLoaded: document.fonts.check(${JSON.stringify(kPrintFont)}),
    });
    print();
  };`;

// Reads a picture the page can fetch (or a data: URL) as pixels, without colour management:
// its ImageData, or a sentence saying why not.
const kPictureReader = `
  window.zelkPixels = async (address) => {
    const response = await fetch(address);
    if (!response.ok) return \`no picture \${address}\`;
    const bitmap = await createImageBitmap(await response.blob(), {
      colorSpaceConversion: 'none',
      premultiplyAlpha: 'none',
    });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    canvas.drawImage(bitmap, 0, 0);
    return canvas.getImageData(0, 0, bitmap.width, bitmap.height);
  };`;

// The printout's ink and paper (web/page.css): a printed glyph is the screen's glyph with its
// lit pixels in ink, every other pixel paper.
const kInk = [0, 0, 0];
const kPaper = [255, 255, 255];
const kCellHeightPx = 16;
const kScreenWidthPx = 640;

async function keepActual(name, png) {
  await mkdir(actualDir, { recursive: true });
  const path = join(actualDir, `${name}-ACTUAL.png`);
  await writeFile(path, png);
  return path;
}

// The desktop the tests run on, and a phone: a touch screen 390 CSS pixels wide.
export const kDesktop = { viewport: { width: 1280, height: 1000 } };
export const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// One page of the live viewer, with the steps a reader takes.
export class ViewerPage {
  // On the device given (kDesktop, kPhone), with a script of the test's own run before the
  // page's.
  static async open(browser, address, { device = kDesktop, initScript } = {}) {
    const context = await browser.newContext(device);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.addInitScript(kPrintSpy);
    await page.addInitScript(kPictureReader);
    if (initScript) await page.addInitScript(initScript);
    await page.goto(address);
    const viewer = new ViewerPage(page, errors);
    await viewer.waitForKeyWait(0);
    return viewer;
  }

  constructor(page, errors) {
    this.page = page;
    this.errors = errors;
  }

  waits() {
    return this.page.evaluate(() => Number(document.body.dataset.waits ?? 0));
  }

  runs() {
    return this.page.evaluate(() => Number(document.body.dataset.runs ?? 0));
  }

  // Until a run after the given count of runs has opened the screen.
  async waitForRun(before) {
    await this.page.waitForFunction(
      (count) => Number(document.body.dataset.runs) > count && !document.getElementById('screen').hidden,
      before,
    );
  }

  // Start again, once the viewer has ended; then the new run.
  async startAgain() {
    const runs = await this.runs();
    await this.page.click('#start-again');
    await this.waitForRun(runs);
  }

  // Until the viewer waits for a key with every key typed so far taken: a wait that began
  // after the given count. A run that ends instead stops the waiting too, so that a test
  // reports what it sees rather than running out of time.
  async waitForKeyWait(before) {
    await this.page.waitForFunction((count) => {
      const { state, waits } = document.body.dataset;
      return (state === 'waiting' && Number(waits) > count) || state === 'ended' || state === 'failed';
    }, before);
  }

  // Where the run is ('waiting', 'running', 'ended' or 'failed'), and the start screen's text,
  // which holds the report after an error stop.
  async runState() {
    return this.page.evaluate(() => ({
      state: document.body.dataset.state,
      report: document.getElementById('start-screen').textContent,
    }));
  }

  // Keys as Playwright types them, each a real key event of the page; then the next wait.
  async keys(...steps) {
    const before = await this.waits();
    for (const step of steps) {
      if (step.text !== undefined) {
        await this.page.keyboard.type(step.text);
      } else {
        await this.page.keyboard.press(step);
      }
    }
    await this.waitForKeyWait(before);
  }

  async waitForEnd() {
    await this.page.waitForFunction(() => document.body.dataset.state === 'ended');
    return Number(await this.page.evaluate(() => document.body.dataset.exitStatus));
  }

  // The canvas against docs/screens/NAME.png (or the picture at the address given), pixel by
  // pixel: null when they are the same, else where they first differ. A differing screen is
  // kept as NAME-ACTUAL.png.
  async screenDiffersFrom(name, picture = `/golden/${name}.png`) {
    const difference = await this.page.evaluate(async (address) => {
      const expected = await window.zelkPixels(address);
      if (typeof expected === 'string') return expected;
      const canvas = document.getElementById('screen');
      if (expected.width !== canvas.width || expected.height !== canvas.height) {
        return `picture is ${expected.width}x${expected.height}, screen ${canvas.width}x${canvas.height}`;
      }
      const actual = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < expected.data.length; i += 4) {
        for (let c = 0; c < 3; c++) {
          if (expected.data[i + c] !== actual[i + c]) {
            const pixel = i / 4;
            const rgb = (data) => Array.from(data.subarray(i, i + 3)).join(',');
            return `first difference at x ${pixel % canvas.width}, y ${Math.floor(pixel / canvas.width)}: ` +
              `picture ${rgb(expected.data)}, screen ${rgb(actual)}`;
          }
        }
      }
      return null;
    }, picture);
    if (difference !== null) {
      const url = await this.page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
      const path = await keepActual(name, Buffer.from(url.split(',')[1], 'base64'));
      return `${name}: ${difference} (the screen is in ${path})`;
    }
    return null;
  }

  // Fails the test, naming the first difference, when the canvas is not the picture.
  async expectScreen(name, picture) {
    assert.equal(await this.screenDiffersFrom(name, picture), null);
  }

  // The first printed sheet as the print layout draws it (print media emulated), its first
  // ROWS lines of 80 cells against the same rows of docs/screens/NAME.png: every lit pixel of
  // the picture ink, every other paper, exactly. Null when they agree, else where they first
  // differ; the printout is then kept as NAME-print-ACTUAL.png.
  async printoutDiffersFrom(name, rows) {
    await this.page.emulateMedia({ media: 'print' });
    try {
      const sheet = await this.page.$('#print-page pre');
      const box = await sheet?.boundingBox();
      if (!box) return `${name}: nothing printed`;
      const height = rows * kCellHeightPx;
      if (box.height < height) return `${name}: the printout is ${box.height} px high, not ${height}`;
      const png = await this.page.screenshot({ clip: { x: box.x, y: box.y, width: kScreenWidthPx, height } });
      const difference = await this.page.evaluate(
        async ({ picture, printout, ink, paper }) => {
          const expected = await window.zelkPixels(picture);
          if (typeof expected === 'string') return expected;
          const actual = await window.zelkPixels(printout);
          if (actual.width !== expected.width) {
            return `the printout is ${actual.width} px wide, the picture ${expected.width}`;
          }
          for (let i = 0; i < actual.data.length; i += 4) {
            const lit = expected.data[i] + expected.data[i + 1] + expected.data[i + 2] > 0;
            const want = lit ? ink : paper;
            const got = Array.from(actual.data.subarray(i, i + 3));
            if (got.some((value, c) => value !== want[c])) {
              const pixel = i / 4;
              return `first difference at x ${pixel % actual.width}, y ${Math.floor(pixel / actual.width)}: ` +
                `the picture is ${lit ? 'lit' : 'dark'} there, the printout ${got.join(',')}`;
            }
          }
          return null;
        },
        {
          picture: `/golden/${name}.png`,
          printout: `data:image/png;base64,${png.toString('base64')}`,
          ink: kInk,
          paper: kPaper,
        },
      );
      if (difference !== null) {
        const path = await keepActual(`${name}-print`, png);
        return `${name}: ${difference} (the printout is in ${path})`;
      }
      return null;
    } finally {
      await this.page.emulateMedia({ media: 'screen' });
    }
  }
}
