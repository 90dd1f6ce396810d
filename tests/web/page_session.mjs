// Support for the live viewer's tests: a static server for the built page, Debian's Chromium
// driven by playwright-core, and the page's screen compared with the golden pictures.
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

// Serves the page at / and the golden pictures at /golden/, on the loopback only.
export async function startServer() {
  const roots = [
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

// Every call of the page's window.print, with the text it was to print.
const kPrintSpy = `
  window.zelkPrints = [];
  const print = window.print.bind(window);
  window.print = () => {
    window.zelkPrints.push(document.getElementById('print-page').textContent);
    print();
  };`;

// One page of the live viewer, with the steps a reader takes.
export class ViewerPage {
  static async open(browser, address) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.addInitScript(kPrintSpy);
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

  // Until the viewer waits for a key with every key typed so far taken: a wait that began
  // after the given count.
  async waitForKeyWait(before) {
    await this.page.waitForFunction(
      (count) => document.body.dataset.state === 'waiting' && Number(document.body.dataset.waits) > count,
      before,
    );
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

  // The canvas against docs/screens/NAME.png, pixel by pixel: null when they are the same,
  // else where they first differ. A differing screen is kept as NAME-ACTUAL.png.
  async screenDiffersFrom(name) {
    const difference = await this.page.evaluate(async (picture) => {
      const response = await fetch(`/golden/${picture}.png`);
      if (!response.ok) return `no picture ${picture}.png`;
      const bitmap = await createImageBitmap(await response.blob(), {
        colorSpaceConversion: 'none',
        premultiplyAlpha: 'none',
      });
      const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      reference.drawImage(bitmap, 0, 0);
      const canvas = document.getElementById('screen');
      if (bitmap.width !== canvas.width || bitmap.height !== canvas.height) {
        return `picture is ${bitmap.width}x${bitmap.height}, screen ${canvas.width}x${canvas.height}`;
      }
      const expected = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const actual = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < expected.length; i += 4) {
        for (let c = 0; c < 3; c++) {
          if (expected[i + c] !== actual[i + c]) {
            const pixel = i / 4;
            const rgb = (data) => Array.from(data.subarray(i, i + 3)).join(',');
            return `first difference at x ${pixel % canvas.width}, y ${Math.floor(pixel / canvas.width)}: ` +
              `picture ${rgb(expected)}, screen ${rgb(actual)}`;
          }
        }
      }
      return null;
    }, name);
    if (difference !== null) {
      const url = await this.page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
      await mkdir(actualDir, { recursive: true });
      await writeFile(join(actualDir, `${name}-ACTUAL.png`), Buffer.from(url.split(',')[1], 'base64'));
      return `${name}: ${difference} (the screen is in ${join(actualDir, `${name}-ACTUAL.png`)})`;
    }
    return null;
  }
}
