// The live viewer's figures (scripts/measure-web.sh): the page to the title's first frame, the
// processor time while the viewer waits for a key, beside a blank page, and the renderer's
// memory and longest task with the sample and with each hostile archive.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startServer } from './page_session.mjs';
import { hostileArchives } from './zip_fixtures.mjs';

const kRuns = Number(process.env.RUNS ?? 10);
const kIdleSeconds = Number(process.env.IDLE_SECONDS ?? 30);
const kSettleMs = 3000;
const kClockTicksPerSecond = 100; // the kernel's USER_HZ, in which /proc counts processor time

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Processor time, user and system, of every process this one started (the browser and its
// helpers), in seconds.
function browserCpuSeconds() {
  const root = process.pid;
  const children = new Map();
  const ticks = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  let total = 0;
  const pending = [...(children.get(root) ?? [])];
  while (pending.length > 0) {
    const pid = pending.pop();
    total += ticks.get(pid) ?? 0;
    pending.push(...(children.get(pid) ?? []));
  }
  return total / kClockTicksPerSecond;
}

// The ids of the processes this one started, and theirs.
function descendants() {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const pending = [...(children.get(process.pid) ?? [])];
  while (pending.length > 0) {
    const pid = pending.pop();
    found.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return found;
}

// The highest resident memory any renderer of the browser has reached (the kernel's VmHWM), in
// MB: the page's own renderer, in a browser started for the one page.
function rendererPeakMb() {
  let peak = 0;
  for (const pid of descendants()) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const kilobytes = Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      peak = Math.max(peak, kilobytes / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return peak;
}

// Every task of the page's main thread over 50 ms (the browser reports no shorter ones).
const kLongTasks = `
  window.zelkLongTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.zelkLongTasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: true });`;

// The page in a browser of its own, its magazine given by the address; Enter on the title and
// an empty line at the prompt, then the viewer's next wait or its end. The figures from the
// page's load on.
async function archiveFigures(address) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.addInitScript(kLongTasks);
    await page.goto(address);
    await page.waitForFunction(() => document.body.dataset.state === 'waiting');
    const waits = await page.evaluate(() => Number(document.body.dataset.waits));
    const firstFrameMs = await page.evaluate(() => Number(document.body.dataset.firstFrameMs));
    const started = Date.now();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.waitForFunction((count) => {
      const { state } = document.body.dataset;
      return (state === 'waiting' && Number(document.body.dataset.waits) > count + 1) || state === 'ended';
    }, waits, { timeout: 120000 });
    const ms = Date.now() - started;
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    const { metrics } = await session.send('Performance.getMetrics');
    const heapMb = metrics.find((metric) => metric.name === 'JSHeapUsedSize').value / 1e6;
    const { tasks, report } = await page.evaluate(() => ({
      tasks: window.zelkLongTasks,
      report: document.getElementById('start-screen').textContent.trim(),
    }));
    // The page still answers: Start again starts the viewer again. A run that goes on has
    // nothing to start again.
    let answers = '-';
    if (report !== '') {
      await page.click('#start-again');
      await page.waitForFunction(() => document.body.dataset.state !== 'ended', null, { timeout: 10000 });
      answers = 'yes';
    }
    return {
      outcome: report || 'the contents',
      firstFrameMs,
      ms,
      peakMb: rendererPeakMb(),
      heapMb,
      longest: tasks.length > 0 ? `${Math.max(...tasks).toFixed(0)} ms` : 'none over 50 ms',
      answers,
    };
  } finally {
    await browser.close();
  }
}

async function taskSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

// A page left alone for a while: the share of one core its renderer's main thread spent on
// tasks (Chromium's own count) and the share the whole browser spent.
async function idleLoad(page) {
  // What the load itself set going (the first paints, the other processes' start) settles first.
  await new Promise((done) => setTimeout(done, kSettleMs));
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const tasks = await taskSeconds(session);
  const cpu = browserCpuSeconds();
  await new Promise((done) => setTimeout(done, kIdleSeconds * 1000));
  return {
    tasks: (await taskSeconds(session)) - tasks,
    browser: browserCpuSeconds() - cpu,
  };
}

const archiveFolder = mkdtempSync(join(tmpdir(), 'zelk-measure-'));
const archives = hostileArchives().map(({ name, bytes }, i) => {
  writeFileSync(join(archiveFolder, `${i}.zip`), bytes);
  return { name: `${name} (${(bytes.length / 1e6).toFixed(2)} MB)`, address: `/archives/${i}.zip` };
});
const site = await startServer([['/archives/', archiveFolder]]);

console.log('Each magazine in a browser of its own: Enter on the title and an empty line at the prompt.');
console.log('The title\'s first frame (the magazine read and stored by then), the time from the first Enter to the');
console.log('outcome, renderer peak resident memory, JS heap, longest main-thread task, Start again answers:');
for (const { name, address } of [
  { name: 'the sample folder', address: '/' },
  { name: 'the sample archive, ZELK.ZIP', address: '/?magazine=ZELK.ZIP' },
  ...archives.map((archive) => ({ ...archive, address: `/?magazine=${archive.address}` })),
]) {
  const figures = await archiveFigures(site.origin + address);
  console.log(`  ${name}: ${figures.outcome}; ${figures.firstFrameMs.toFixed(0)} ms, ${figures.ms} ms, ` +
    `${figures.peakMb.toFixed(0)} MB, ` +
    `${figures.heapMb.toFixed(1)} MB, ${figures.longest}, ${figures.answers}`);
}
rmSync(archiveFolder, { recursive: true, force: true });

const browser = await launchBrowser();
try {
  const firstFrames = [];
  const loads = [];
  for (let run = 0; run < kRuns; run++) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(site.origin);
    await page.waitForFunction(() => document.body.dataset.firstFrameMs !== undefined);
    firstFrames.push(Number(await page.evaluate(() => document.body.dataset.firstFrameMs)));
    loads.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
    await context.close();
  }
  console.log(`Page to the title's first frame, ${kRuns} fresh loads from the loopback:`);
  console.log(`  median ${median(firstFrames).toFixed(1)} ms, slowest ${Math.max(...firstFrames).toFixed(1)} ms` +
    ` (the page's load event: median ${median(loads).toFixed(1)} ms)`);

  const context = await browser.newContext();
  const blank = await context.newPage();
  await blank.goto(`${site.origin}/golden/title.png`);
  const blankLoad = await idleLoad(blank);
  await blank.close();
  const page = await context.newPage();
  await page.goto(site.origin);
  await page.waitForFunction(() => document.body.dataset.state === 'waiting');
  const waitingLoad = await idleLoad(page);
  const percent = (seconds) => `${((100 * seconds) / kIdleSeconds).toFixed(2)}%`;
  console.log(`Processor time over ${kIdleSeconds} s, as a share of one core:`);
  console.log(`  the viewer waiting for Enter: main thread ${percent(waitingLoad.tasks)}, whole browser ${percent(waitingLoad.browser)}`);
  console.log(`  a page showing only a picture: main thread ${percent(blankLoad.tasks)}, whole browser ${percent(blankLoad.browser)}`);
} finally {
  await browser.close();
  site.server.close();
}
