// Runs the page in Debian's Chromium, headless, through playwright-core: a static server on
// the loopback address, a fresh profile per browser, and a stub of the kit's bridge that
// records every message the page posts.
import http from 'node:http';
import { readFileSync, existsSync, statSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { kWebDir, kChromium } from './paths.mjs';

const kFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml' };

export async function startServer(root = kWebDir) {
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.normalize(path.join(root, urlPath === '/' ? 'index.html' : urlPath));
    if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': kTypes[path.extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/index.html`, close: () => new Promise((r) => server.close(r)) };
}

// A browser with its own throw-away profile (playwright gives every launch a fresh
// user-data folder and removes it on close); extraFlags for file access and the like.
export async function launchBrowser({ extraFlags = [] } = {}) {
  const browser = await chromium.launch({ executablePath: kChromium, headless: true, args: [...kFlags, ...extraFlags] });
  return {
    // A context of its own size and pixel density; its pages share nothing with others.
    newContext: ({ viewport = { width: 1328, height: 747 }, deviceScaleFactor = 1 } = {}) => browser.newContext({ viewport, deviceScaleFactor }),
    close: () => browser.close(),
  };
}

// Opens the page with the stub bridge; errors collects script errors and console errors.
export async function openPage(context, url, { bridge = true } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`pageerror: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  if (bridge) {
    await page.addInitScript(() => {
      window.posted = [];
      window.IPlugSendMsg = (message) => window.posted.push(JSON.parse(JSON.stringify(message)));
    });
  }
  await page.goto(url);
  await page.waitForFunction(() => typeof window.OndavelPage === 'object');
  return { page, errors };
}

export const posted = (page) => page.evaluate(() => window.posted.splice(0));
