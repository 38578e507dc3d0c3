// The same measurement in Debian's Chromium (headless, software rendering), for comparison:
// animation frames a second, their 95th percentile interval, and CPU time per frame of the
// renderer processes (the web process) and of the browser's other processes (the host).
// The calls are replayed inside the page by a 20 ms timer.
//
//   node chromium.mjs PAGE_PATH_UNDER_ROOT ROOT MESSAGES.json WIDTHxHEIGHT
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { startServer, launchBrowser } from '../../tests/web/support/browser.mjs';

const kWarmupMs = 2000;
const kMeasureMs = 6000;
const kClockTicksPerSecond = 100;

const [pagePath, root, messagesFile, size] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const messages = JSON.parse(readFileSync(messagesFile, 'utf8'));

// CPU milliseconds of this program's descendant processes, split by whether they render pages.
function descendantCpu() {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      procs.set(Number(name), { ppid: Number(fields[1]), ms: (Number(fields[11]) + Number(fields[12])) * 1000 / kClockTicksPerSecond, renderer: cmdline.includes('--type=renderer') });
    } catch {
      // the process ended while we looked
    }
  }
  const ours = (pid) => {
    for (let p = procs.get(pid)?.ppid; p > 1; p = procs.get(p)?.ppid) if (p === process.pid) return true;
    return false;
  };
  let web = 0;
  let host = 0;
  for (const [pid, p] of procs) {
    if (!ours(pid)) continue;
    if (p.renderer) web += p.ms;
    else host += p.ms;
  }
  return { web, host };
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(p * values.length))];

const server = await startServer(path.resolve(root));
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  await page.goto(server.url.replace('index.html', pagePath));
  await page.waitForFunction(() => typeof window.OndavelPage === 'object');
  await page.evaluate(({ setup, ticks, tickMs }) => {
    new Function(setup)();
    const calls = ticks.map((list) => new Function(list.join(';')));
    let tick = 0;
    setInterval(() => calls[tick++ % calls.length](), tickMs);
    window.benchStamps = [];
    const step = (t) => {
      window.benchStamps.push(t);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }, messages);
  await page.waitForTimeout(kWarmupMs);
  await page.evaluate(() => { window.benchStamps.length = 0; });
  const before = descendantCpu();
  const begin = performance.now();
  await page.waitForTimeout(kMeasureMs);
  const after = descendantCpu();
  const wall = performance.now() - begin;
  const stamps = await page.evaluate(() => window.benchStamps.slice());
  const intervals = stamps.slice(1).map((s, i) => s - stamps[i]);
  const frames = intervals.length;
  const web = after.web - before.web;
  const host = after.host - before.host;
  console.log(`fps=${(frames * 1000 / (stamps.at(-1) - stamps[0])).toFixed(1)} p95_ms=${percentile(intervals, 0.95).toFixed(1)} `
    + `web_ms_per_frame=${(web / frames).toFixed(2)} web_core=${(100 * web / wall).toFixed(0)}% `
    + `host_ms_per_frame=${(host / frames).toFixed(2)} host_core=${(100 * host / wall).toFixed(0)}%`);
} finally {
  await browser.close();
  await server.close();
}
