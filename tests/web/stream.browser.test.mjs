// The page under a full stream of display data, at the smallest, default and largest window
// sizes and on a high-density display: it keeps its controls inside the window, draws sharp,
// raises no script error, and reports how long frames and scope messages take (reported,
// not asserted: the figures depend on the machine). Screenshots go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer, launchBrowser, openPage, posted } from './support/browser.mjs';
import { sendDescriptionAndValues, sendValue, startStream, stopStream, waitUntilDrawn } from './support/feed.mjs';
import { description, b64, scopePayload } from './support/payloads.mjs';
import { kArtifactsDir, kWebDir } from './support/paths.mjs';

const params = description();
const idOf = (name) => params.find((p) => p.name === name).id;
const kStreamMs = 3000;
const kShortStreamMs = 800;

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  mkdirSync(kArtifactsDir, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

// Opens the page at a size, feeds it as the instrument does and lets the stream run.
async function streamedPage(width, height, deviceScaleFactor = 1, streamMs = kStreamMs) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor });
  const { page, errors } = await openPage(context, server.url);
  await sendDescriptionAndValues(page, params);
  await waitUntilDrawn(page);
  await sendValue(page, idOf('Volume'), 0.6);
  await sendValue(page, idOf('Ch2 Volume'), 0.7);
  await startStream(page);
  await page.waitForTimeout(streamMs);
  return { context, page, errors };
}

// Every visible control lies inside the window, and the dock stays clear of the top bar.
async function assertLayoutFits(page, label) {
  const report = await page.evaluate(() => {
    const inside = [];
    const { innerWidth: w, innerHeight: h } = window;
    for (const element of document.querySelectorAll('#dock [role], .bar button, .bar .pill')) {
      const r = element.getBoundingClientRect();
      if (r.left < -0.5 || r.top < -0.5 || r.right > w + 0.5 || r.bottom > h + 0.5) inside.push(element.getAttribute('aria-label') || element.id);
    }
    const bar = document.getElementById('bar').getBoundingClientRect();
    const controls = [...document.querySelectorAll('#dock .voice')].map((e) => e.getBoundingClientRect().top);
    const scene = document.getElementById('scene');
    return {
      outside: inside,
      dockBelowBar: Math.min(...controls) >= bar.bottom - 0.5 * (bar.bottom - bar.top),
      canvas: [scene.width, scene.height, Math.round(scene.clientWidth * devicePixelRatio), Math.round(scene.clientHeight * devicePixelRatio)],
    };
  });
  assert.deepEqual(report.outside, [], `${label}: controls outside the window`);
  assert.ok(report.dockBelowBar, `${label}: the dock runs into the top bar`);
  assert.deepEqual(report.canvas.slice(0, 2), report.canvas.slice(2), `${label}: canvas at full pixel density`);
}

test('at the default size: streams at full rate without errors, with frame and message times', async () => {
  const { context, page, errors } = await streamedPage(1328, 747);
  try {
    await assertLayoutFits(page, '1328x747');
    const frames = await page.evaluate(() => window.OndavelPage.recentFrameTimes());
    const intervals = await page.evaluate(() => new Promise((resolve) => {
      const stamps = [];
      const step = (t) => {
        stamps.push(t);
        if (stamps.length < 121) requestAnimationFrame(step);
        else resolve(stamps.slice(1).map((s, i) => s - stamps[i]));
      };
      requestAnimationFrame(step);
    }));
    const scope = b64(scopePayload(3));
    // The clock is too coarse for one message: time a batch and divide.
    const scopeMs = await page.evaluate((text) => {
      const runs = 500;
      const begin = performance.now();
      for (let i = 0; i < runs; i++) window.SAMFD(9, text.length + 1, text);
      return (performance.now() - begin) / runs;
    }, scope);
    await stopStream(page);
    await page.screenshot({ path: path.join(kArtifactsDir, 'page-1328x747.png') });
    const report = [
      `frame work time at 1328x747: median ${percentile(frames, 0.5).toFixed(2)} ms, 95th percentile ${percentile(frames, 0.95).toFixed(2)} ms over ${frames.length} frames`,
      `frame interval: median ${percentile(intervals, 0.5).toFixed(2)} ms, 95th percentile ${percentile(intervals, 0.95).toFixed(2)} ms`,
      `one scope message: mean ${scopeMs.toFixed(3)} ms`,
    ].join('\n');
    console.log(report);
    writeFileSync(path.join(kArtifactsDir, 'page-timing.txt'), `${report}\n`);
    assert.ok(frames.length > 10, `frames were drawn: ${frames.length}`);
    assert.deepEqual(await posted(page), [], 'display data makes the page post nothing');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The light on the drawing canvas: the sum of alpha over a grid of sample points.
const canvasLight = (page) => page.evaluate(() => {
  const canvas = document.getElementById('scene');
  const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  let sum = 0;
  for (let i = 3; i < data.length; i += 4 * 37) sum += data[i];
  return sum;
});

// The drawing calls made on the views' canvas over a number of frames.
const sceneDrawCalls = (page, frames) => page.evaluate((count) => new Promise((resolve) => {
  const ctx = document.getElementById('scene').getContext('2d');
  let calls = 0;
  const methods = ['fillRect', 'clearRect', 'stroke', 'fill', 'drawImage'];
  for (const name of methods) {
    const original = ctx[name];
    ctx[name] = function counted(...args) {
      calls++;
      return original.apply(this, args);
    };
  }
  const step = (left) => {
    if (left > 0) {
      requestAnimationFrame(() => step(left - 1));
      return;
    }
    for (const name of methods) delete ctx[name];
    resolve(calls);
  };
  step(count);
}), frames);

test('the visual settings change the drawing at once', async () => {
  const { context, page, errors } = await streamedPage(1328, 747, 1, kShortStreamMs);
  try {
    const lit = await canvasLight(page);
    assert.ok(lit > 0, 'the views draw');
    await page.click('#toggle-visuals');
    const [sceneRight, panelLeft] = await page.evaluate(() => [
      document.getElementById('scene').getBoundingClientRect().right,
      document.getElementById('visuals').getBoundingClientRect().left,
    ]);
    assert.ok(Math.abs(sceneRight - panelLeft) <= 1, `the views end at the open visual settings: ${sceneRight} vs ${panelLeft}`);
    for (const name of ['Spectrum Show', 'CH1 Flow Show', 'CH2 Show']) await page.locator(`[aria-label="${name}"]`).click();
    await page.waitForTimeout(500);
    const dark = await canvasLight(page);
    assert.ok(dark < lit * 0.01, `hidden views leave the canvas dark: ${dark} of ${lit}`);
    assert.equal(await sceneDrawCalls(page, 20), 0, 'a dark canvas is not drawn on again, so the window does not repaint it');
    await page.locator('[aria-label="CH2 Show"]').click();
    await page.waitForTimeout(500);
    assert.ok(await canvasLight(page) > dark, 'a view shown again draws');
    await stopStream(page);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('at the smallest and largest sizes and on a high-density display the page fits and draws', async () => {
  const cases = [
    [442, 249, 1, 'page-442x249.png'],
    [3984, 2241, 1, 'page-3984x2241.png'],
    [1328, 747, 2, 'page-1328x747@2x.png'],
  ];
  for (const [width, height, dpr, shot] of cases) {
    const { context, page, errors } = await streamedPage(width, height, dpr, kShortStreamMs);
    try {
      await assertLayoutFits(page, `${width}x${height}@${dpr}`);
      await stopStream(page);
      await page.screenshot({ path: path.join(kArtifactsDir, shot) });
      assert.deepEqual(errors, [], shot);
    } finally {
      await context.close();
    }
  }
});

// Where the views' canvases lie against the top bar and the dock, in CSS pixels.
const canvasPlaces = (page) => page.evaluate(() => {
  const box = (id) => document.getElementById(id).getBoundingClientRect();
  const panels = [...document.querySelectorAll('#dock .voice')].map((e) => e.getBoundingClientRect());
  return {
    scene: box('scene'),
    scope: box('scope'),
    barBottom: box('bar').bottom,
    dockTop: panels.length && !document.getElementById('dock').hidden ? Math.min(...panels.map((r) => r.top)) : innerHeight,
    windowHeight: innerHeight,
  };
});

// The changing drawing stays off the bar and the dock, so they are not painted again with
// every frame; with the controls hidden the views take the window's whole height.
test('the views draw between the top bar and the dock, and down to the foot without the dock', async () => {
  for (const [width, height] of [[1328, 747], [442, 249], [1920, 1080]]) {
    const label = `${width}x${height}`;
    const { context, page, errors } = await streamedPage(width, height, 1, kShortStreamMs);
    try {
      let at = await canvasPlaces(page);
      assert.ok(Math.abs(at.scene.top - at.barBottom) <= 1, `${label}: canvas begins below the bar: ${at.scene.top} vs ${at.barBottom}`);
      assert.ok(at.scene.bottom <= at.dockTop + 1 && at.scene.bottom >= at.dockTop - 20, `${label}: canvas ends at the dock: ${at.scene.bottom} vs ${at.dockTop}`);
      assert.ok(at.scope.top >= at.scene.top - 1 && at.scope.bottom <= at.scene.bottom + 1, `${label}: the scope stays within the views' band`);
      await page.click('#toggle-controls');
      await page.waitForTimeout(200);
      at = await canvasPlaces(page);
      assert.ok(Math.abs(at.scene.bottom - at.windowHeight) <= 1, `${label}: without the dock the canvas reaches the foot`);
      const pixels = await page.evaluate(() => {
        const scene = document.getElementById('scene');
        return [scene.height, Math.round(scene.clientHeight * devicePixelRatio)];
      });
      assert.equal(pixels[0], pixels[1], `${label}: the taller canvas keeps its full pixel density`);
      await stopStream(page);
      assert.deepEqual(errors, [], label);
    } finally {
      await context.close();
    }
  }
});

// The light left on the scope's canvas a while after the stream stops, as a share of the
// light when it stopped.
async function scopeTrailRemaining(trail) {
  const { context, page, errors } = await streamedPage(1328, 747, 1, kShortStreamMs);
  try {
    const trailParam = params.find((p) => p.name === 'CH2 Scope Trail');
    await sendValue(page, trailParam.id, (trail - trailParam.min) / (trailParam.max - trailParam.min));
    await page.waitForTimeout(400);
    const light = () => page.evaluate(() => {
      const canvas = document.getElementById('scope');
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      let sum = 0;
      for (let i = 3; i < data.length; i += 4 * 7) sum += data[i];
      return sum;
    });
    await stopStream(page);
    const atStop = await light();
    await page.waitForTimeout(150);
    const later = await light();
    assert.deepEqual(errors, []);
    assert.ok(atStop > 0, `the scope draws at trail ${trail}`);
    return later / atStop;
  } finally {
    await context.close();
  }
}

test('the scope trail setting sets how long old shapes of the figure linger', async () => {
  const short = await scopeTrailRemaining(0.2);
  const long = await scopeTrailRemaining(3);
  assert.ok(short < 0.02, `a short trail is gone soon: ${short.toFixed(3)} left`);
  assert.ok(long > 0.1, `a long trail lingers: ${long.toFixed(3)} left`);
});

test('loaded from disk, the page runs its modules; without a bridge nothing throws', async () => {
  const fileBrowser = await launchBrowser({ extraFlags: ['--allow-file-access-from-files'] });
  try {
    const url = pathToFileURL(path.join(kWebDir, 'index.html')).href;
    const { page, errors } = await openPage(await fileBrowser.newContext(), url, { bridge: false });
    await sendDescriptionAndValues(page, params);
    await startStream(page);
    await page.waitForTimeout(300);
    for (const selector of ['#browse', '#save-project', '#toggle-visuals', '#product-link']) await page.click(selector);
    await page.locator('[aria-label="Ch2 Density"]').press('ArrowUp');
    await page.evaluate(() => {
      window.SMMFD(144, 60, 1);
      window.SCVFD(0, 0.5);
      window.SetVersionLabel('1.0.10');
      window.EnablePluginFit();
    });
    await stopStream(page);
    assert.equal(await page.locator('[role="slider"]').count() > 0, true);
    assert.deepEqual(errors, []);
  } finally {
    await fileBrowser.close();
  }
});
