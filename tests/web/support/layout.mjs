// Measures the page's layout at a list of window sizes, in Chromium through playwright-core or
// in WebKitGTK through the page probe program, with the same in-page script (layout-probe.js);
// and turns a knob with the wheel in WebKitGTK (wheel-probe.js).
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, openPage } from './browser.mjs';
import { descriptionText, description } from './payloads.mjs';
import { kWebDir, kArtifactsDir } from './paths.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function defaultValues() {
  return description().map((p) => {
    const n = p.display_type === 1 ? Math.log(p.default / p.min) / Math.log(p.max / p.min) : (p.default - p.min) / (p.max - p.min);
    return [p.id, Number(n.toFixed(6))];
  });
}

function probeScript(name) {
  const feed = { text: Buffer.from(descriptionText(), 'utf8').toString('base64'), values: defaultValues() };
  return `const kFeed = ${JSON.stringify(feed)};\n${readFileSync(path.join(here, name), 'utf8')}`;
}

// [{width, height, small, cut, outside, targets, covered, contrast}] in the order of sizes.
export async function measureInChromium(sizes) {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: sizes[0] });
    const { page, errors } = await openPage(context, server.url);
    const script = probeScript('layout-probe.js');
    const results = [];
    for (const size of sizes) {
      await page.setViewportSize(size);
      results.push(JSON.parse(await page.evaluate(`(async () => {\n${script}\n})()`)));
    }
    if (errors.length) throw new Error(errors.join('\n'));
    return results;
  } finally {
    await browser.close();
    await server.close();
  }
}

const run = promisify(execFile);

async function runInWebKit(probe, name, sizes) {
  mkdirSync(kArtifactsDir, { recursive: true });
  const scriptFile = path.join(kArtifactsDir, `${path.basename(name, '.js')}.webkit.js`);
  writeFileSync(scriptFile, probeScript(name));
  const args = [path.join(kWebDir, 'index.html'), scriptFile, ...sizes.map((s) => `${s.width}x${s.height}`)];
  const { stdout } = await run(probe, args, { timeout: 120000, maxBuffer: 16 << 20 });
  return stdout.trim().split('\n').map((line) => JSON.parse(line));
}

export const measureInWebKit = (sizes, probe) => runInWebKit(probe, 'layout-probe.js', sizes);

// {moves, gestures}: how far each scroll of wheel-probe.js moved the knob, and whether each
// formed one gesture.
export async function wheelInWebKit(probe) {
  const [result] = await runInWebKit(probe, 'wheel-probe.js', [{ width: 1328, height: 747 }]);
  return result;
}
