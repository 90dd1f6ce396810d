// The live viewer's figures (scripts/measure-web.sh): the page to the title's first frame, and
// the processor time while the viewer waits for a key, beside a blank page.
import { readFileSync, readdirSync } from 'node:fs';
import { launchBrowser, startServer } from './page_session.mjs';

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

const site = await startServer();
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
