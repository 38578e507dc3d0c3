// The page in headless Chromium with a stub of the kit's bridge: controls built from the
// description, the messages that clicks, drags, keys and files produce, what the instrument's
// messages change, and that no script error occurs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage, posted } from './support/browser.mjs';
import { sendDescriptionAndValues, sendValue, sendMessage, waitUntilDrawn } from './support/feed.mjs';
import { description, descriptionText } from './support/payloads.mjs';
import { Param } from '../../resources/web/js/params.js';

const params = description();
const idOf = (name) => params.find((p) => p.name === name).id;
const control = (name) => `[aria-label="${name}"]`;

let server;
let browser;
let context;
let page;
let errors;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  context = await browser.newContext();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function freshPage() {
  if (page) await page.close();
  ({ page, errors } = await openPage(context, server.url));
  await sendDescriptionAndValues(page, params);
  await waitUntilDrawn(page);
  await posted(page);
}

const nextFrames = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}));

test('the page tells once that it has drawn its controls, when every value has arrived', async () => {
  if (page) await page.close();
  ({ page, errors } = await openPage(context, server.url));
  const last = params[params.length - 1];
  await sendDescriptionAndValues(page, params.slice(0, -1));
  await nextFrames(page);
  assert.deepEqual(await posted(page), [], 'a value is still missing');
  await sendValue(page, last.id, 0.5);
  await nextFrames(page);
  assert.deepEqual(await posted(page), [{ msg: 'PageDrawn' }]);
  assert.equal(await page.locator('#dock .knob').count() > 0, true, 'the controls are there');
  await sendDescriptionAndValues(page, params);
  await nextFrames(page);
  assert.deepEqual(await posted(page), [], 'told once');
  assert.deepEqual(errors, []);
});

const kinds = (messages) => messages.map((m) => (m.msg === 'SAMFUI' ? `SAMFUI:${m.msgTag}` : m.msg));

test('controls are built from the description, named by it and show its values', async () => {
  await freshPage();
  const sliders = await page.locator('[role="slider"]').count();
  const switches = await page.locator('[role="switch"]').count();
  assert.equal(sliders + switches, params.length, 'one control for each parameter');
  assert.equal(switches, params.filter((p) => p.type === 'bool').length);
  assert.equal(await page.locator(`#dock ${control('Ch2 Density')}`).getAttribute('aria-valuetext'), '8.00 Hz');
  assert.equal(await page.locator(`#dock ${control('Filter Cutoff')}`).getAttribute('aria-valuetext'), '2.00 kHz');
  assert.equal(await page.locator(`#visuals ${control('CH1 Flow Angle')}`).count(), 1);

  await sendValue(page, idOf('Root'), 0.5);
  await sendValue(page, idOf('Chord'), 0.75);
  assert.equal(await page.locator(control('Root')).getAttribute('aria-valuetext'), '200 Hz');
  assert.equal(await page.locator(control('Chord')).getAttribute('aria-valuetext'), 'Add10');
  await page.evaluate(() => window.SetVersionLabel('1.0.10'));
  assert.equal(await page.locator('#version').textContent(), 'v1.0.10');
  assert.deepEqual(errors, []);
});

test('dragging a knob sends a gesture with a stream of values; Shift makes it finer', async () => {
  await freshPage();
  const id = idOf('Ch2 Density');
  const box = await page.locator(control('Ch2 Density')).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 3;
  const drag = async (pixels, fine) => {
    if (fine) await page.keyboard.down('Shift');
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 10; step++) await page.mouse.move(x, y - (pixels * step) / 10);
    await page.mouse.up();
    if (fine) await page.keyboard.up('Shift');
    return posted(page);
  };

  const coarse = await drag(44, false);
  assert.equal(coarse[0].msg, 'BPCFUI');
  assert.equal(coarse.at(-1).msg, 'EPCFUI');
  const values = coarse.filter((m) => m.msg === 'SPVFUI');
  assert.ok(values.length >= 5, `a stream of values: ${values.length}`);
  assert.ok(coarse.every((m) => m.paramIdx === id));
  for (let i = 1; i < values.length; i++) assert.ok(values[i].value > values[i - 1].value);
  const start = new Param(params[id]).normalized;
  const coarseMove = values.at(-1).value - start;

  const fine = await drag(44, true);
  const fineValues = fine.filter((m) => m.msg === 'SPVFUI');
  const fineMove = fineValues.at(-1).value - values.at(-1).value;
  assert.ok(Math.abs(fineMove / coarseMove - 0.1) < 0.02, `fine move ${fineMove} against ${coarseMove}`);
  assert.deepEqual(errors, []);
});

test('keys and the wheel move a control, each key or turn one gesture', async () => {
  await freshPage();
  const chord = page.locator(control('Chord'));
  await chord.focus();
  const cases = [
    ['ArrowUp', 0.25, 'Major7'],
    ['End', 1, 'Major7+9'],
    ['ArrowLeft', 0.75, 'Add10'],
    ['Home', 0, 'Major'],
    ['PageUp', 0.25, 'Major7'],
  ];
  for (const [key, value, text] of cases) {
    await page.keyboard.press(key);
    assert.deepEqual(await posted(page), [
      { msg: 'BPCFUI', paramIdx: idOf('Chord') },
      { msg: 'SPVFUI', paramIdx: idOf('Chord'), value },
      { msg: 'EPCFUI', paramIdx: idOf('Chord') },
    ], key);
    assert.equal(await chord.getAttribute('aria-valuetext'), text, key);
  }

  const volume = page.locator(control('Ch2 Volume'));
  await volume.focus();
  await page.keyboard.press('PageUp');
  await page.keyboard.press('Shift+ArrowUp');
  const values = (await posted(page)).filter((m) => m.msg === 'SPVFUI').map((m) => m.value);
  assert.equal(values.length, 2);
  assert.ok(Math.abs(values[0] - 0.1) < 1e-9 && Math.abs(values[1] - 0.101) < 1e-9, String(values));

  // Three notches of the wheel up: one gesture of three steps.
  const box = await volume.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 3);
  for (let notch = 0; notch < 3; notch++) await page.mouse.wheel(0, -100);
  await page.waitForFunction(() => window.posted.some((m) => m.msg === 'EPCFUI'));
  const wheel = await posted(page);
  assert.deepEqual(kinds(wheel), ['BPCFUI', 'SPVFUI', 'SPVFUI', 'SPVFUI', 'EPCFUI']);
  assert.ok(Math.abs(wheel[3].value - 0.131) < 1e-9, String(wheel[3].value));
  assert.deepEqual(errors, []);
});

// Dispatches wheel events on a control: [deltaY, deltaMode] pairs, with Shift when fine.
async function wheel(name, events, fine = false) {
  await page.evaluate(([selector, events, fine]) => {
    const element = document.querySelector(selector);
    for (const [deltaY, deltaMode] of events) {
      element.dispatchEvent(new WheelEvent('wheel', { deltaY, deltaMode, shiftKey: fine, bubbles: true, cancelable: true }));
    }
  }, [`#dock ${control(name)}`, events, fine]);
}

test('a wheel notch moves one step; touchpad scrolling moves with the distance', async () => {
  await freshPage();
  const touchpad = (pixels, count) => Array(count).fill([pixels, 0]);
  const cases = [
    // name, start, events, fine, end
    ['Ch2 Volume', 0.5, [[-3, 1]], false, 0.51],
    ['Ch2 Volume', 0.5, [[1, 2]], false, 0.49],
    ['Ch2 Volume', 0.5, [[-100, 0]], false, 0.51],
    ['Ch2 Volume', 0.5, touchpad(-10, 12), false, 0.62],
    ['Ch2 Volume', 0.5, touchpad(-10, 12), true, 0.512],
    ['Ch2 Volume', 0.5, touchpad(4, 50), false, 0.3],
    ['Chord', 0, touchpad(-10, 30), false, 0.25],
  ];
  for (const [name, start, events, fine, end] of cases) {
    await sendValue(page, idOf(name), start);
    await wheel(name, events, fine);
    await page.waitForFunction(() => window.posted.some((m) => m.msg === 'EPCFUI'));
    const messages = await posted(page);
    const label = `${name} ${events.length}x${events[0]}${fine ? ' fine' : ''}`;
    assert.equal(messages[0].msg, 'BPCFUI', label);
    assert.equal(messages.at(-1).msg, 'EPCFUI', label);
    assert.ok(messages.slice(1, -1).every((m) => m.msg === 'SPVFUI' && m.paramIdx === idOf(name)), label);
    assert.ok(Math.abs(messages.at(-2).value - end) < 1e-9, `${label}: ${messages.at(-2).value}`);
  }
});

test('a key at a limit, a press without a move, a wheel at a limit and a double-click at the default send nothing', async () => {
  await freshPage();
  const volume = page.locator(control('Ch2 Volume'));
  await volume.focus();
  for (const key of ['ArrowDown', 'PageDown', 'Home']) await page.keyboard.press(key);
  await wheel('Ch2 Volume', [[100, 0], [40, 0]]);
  await volume.click();
  await page.locator(control('Detune')).dblclick();
  await page.waitForTimeout(400);
  assert.deepEqual(await posted(page), []);

  // Away from the default a double-click is one gesture of one value.
  await sendValue(page, idOf('Detune'), 0.8);
  await page.locator(control('Detune')).dblclick();
  assert.deepEqual(await posted(page), [
    { msg: 'BPCFUI', paramIdx: idOf('Detune') },
    { msg: 'SPVFUI', paramIdx: idOf('Detune'), value: 0.3 },
    { msg: 'EPCFUI', paramIdx: idOf('Detune') },
  ]);
  assert.equal(await page.locator(control('Detune')).getAttribute('aria-valuetext'), '30%');
});

test('a control is named by its parameter and described by a visible label the name lacks', async () => {
  await freshPage();
  const cases = [['Ch2 Env Shape', 'Envelope'], ['Ch2 Doubling', 'Amount'], ['Ch2 Volume', null], ['Mute', null]];
  for (const [name, described] of cases) {
    const text = await page.locator(control(name)).evaluate((element) => {
      const id = element.getAttribute('aria-describedby');
      return id ? document.getElementById(id).textContent : null;
    });
    assert.equal(text, described, name);
    assert.equal(await page.getByRole(name === 'Mute' ? 'switch' : 'slider', { name, exact: true }).count(), 1, name);
  }
});

test('switches, buttons and the product link post their messages', async () => {
  await freshPage();
  await page.locator(control('Mute')).click();
  assert.deepEqual(await posted(page), [
    { msg: 'BPCFUI', paramIdx: idOf('Mute') },
    { msg: 'SPVFUI', paramIdx: idOf('Mute'), value: 1 },
    { msg: 'EPCFUI', paramIdx: idOf('Mute') },
  ]);
  assert.equal(await page.locator(control('Mute')).getAttribute('aria-checked'), 'true');

  const cases = [['#browse', 3], ['#save-project', 7], ['#open-project', 8], ['#product-link', 14]];
  for (const [selector, tag] of cases) {
    await page.click(selector);
    assert.deepEqual(await posted(page), [{ msg: 'SAMFUI', msgTag: tag, ctrlTag: -1 }], selector);
  }
  assert.equal(page.url(), server.url, 'the link does not navigate');
});

test('the visual panel opens, its settings are sent, and the page state goes out when it changes', async () => {
  await freshPage();
  assert.equal(await page.locator('#visuals').isVisible(), false);
  await page.click('#toggle-visuals');
  assert.equal(await page.locator('#visuals').isVisible(), true);
  const state = await posted(page);
  assert.deepEqual(kinds(state), ['SAMFUI:5']);
  const text = Buffer.from(state[0].data, 'base64').toString();
  assert.equal(JSON.parse(text).vis, 1);

  const size = page.locator(control('Spectrum Size'));
  const box = await size.locator('.slider-track').boundingBox();
  await page.mouse.click(box.x + box.width * 0.8, box.y + box.height / 2);
  const messages = await posted(page);
  assert.deepEqual(kinds(messages), ['BPCFUI', 'SPVFUI', 'EPCFUI']);
  assert.ok(Math.abs(messages[1].value - 0.8) < 0.02, String(messages[1].value));
  assert.ok(messages.every((m) => m.paramIdx === idOf('Spectrum Size')));

  await page.locator(control('Spectrum Show')).click();
  assert.equal((await posted(page))[1].value, 0);
  assert.deepEqual(errors, []);
});

test('a dropped file and a chosen file go out as sample data; the answer shows', async () => {
  await freshPage();
  const bytes = [82, 73, 70, 70, 1, 2, 3, 250, 251];
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'rain.wav', { type: 'audio/wav' }));
    for (const type of ['dragenter', 'dragover', 'drop']) {
      document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, bytes);
  await page.waitForFunction(() => window.posted.length > 0);
  const sent = await posted(page);
  assert.deepEqual(sent, [{ msg: 'SAMFUI', msgTag: 0, ctrlTag: -1, data: Buffer.from(bytes).toString('base64') }]);

  await sendMessage(page, 1, [1]);
  assert.equal(await page.locator('#sample-name').textContent(), 'rain.wav');
  const state = await posted(page);
  assert.deepEqual(kinds(state), ['SAMFUI:5']);
  assert.equal(JSON.parse(Buffer.from(state[0].data, 'base64').toString()).smp, 'rain.wav');

  await page.setInputFiles('#sample-file', { name: 'wind.flac', mimeType: 'audio/flac', buffer: Buffer.from([102, 76, 97, 67]) });
  await page.waitForFunction(() => window.posted.length > 0);
  assert.deepEqual(await posted(page), [{ msg: 'SAMFUI', msgTag: 0, ctrlTag: -1, data: 'ZkxhQw==' }]);
  await sendMessage(page, 1, [0]);
  assert.match(await page.locator('#sample-name').textContent(), /could not be loaded/);
  assert.deepEqual(await posted(page), [], 'a failed load changes no state');
  assert.deepEqual(errors, []);
});

test('a file shows that it loads at once; an empty, unreadable or too large file says why it is not sent', async () => {
  await freshPage();
  // Bytes generated alike here and in the page: more than two slices of reading.
  const kBig = 2 * 3 * (1 << 20) + 5;
  const pattern = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + (i >> 11)) & 255);
  const drop = (name, size) => page.evaluate(([name, size, patternText]) => {
    const pattern = eval(patternText);
    const transfer = new DataTransfer();
    transfer.items.add(new File([pattern(size)], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    return document.getElementById('sample-name').textContent;
  }, [name, size, pattern.toString()]);

  assert.equal(await drop('long rain.wav', kBig), 'Loading long rain.wav…', 'shown before the file is read');
  await page.waitForFunction(() => window.posted.length > 0);
  const [sent] = await posted(page);
  assert.equal(sent.msgTag, 0);
  assert.ok(sent.data === Buffer.from(pattern(kBig)).toString('base64'), 'the slices join into the whole file');

  assert.equal(await drop('silence.wav', 0), 'silence.wav is empty');
  assert.equal(await page.locator('#sample-name.is-error').count(), 1);

  // Files the page cannot read or send, given straight to the sample sender.
  const shown = await page.evaluate(async () => {
    const { SampleDrop } = await import('./js/sample.js');
    const statuses = [];
    const sender = new SampleDrop(() => statuses.push('posted'), (text, className) => statuses.push(`${className} ${text}`));
    const unreadable = new DOMException('The file is gone', 'NotReadableError');
    await sender.send({ name: 'gone.wav', size: 10, slice: () => ({ arrayBuffer: () => Promise.reject(unreadable) }) });
    await sender.send({ name: 'huge.wav', size: 2 ** 31 });
    return statuses;
  });
  assert.deepEqual(shown, [
    'is-busy Loading gone.wav…',
    'is-error gone.wav could not be read',
    'is-error huge.wav is too large: samples up to 1.5 GiB can be sent',
  ]);
  assert.deepEqual(await posted(page), []);
  assert.deepEqual(errors, []);
});

test('the parameter description survives a start-up queue that overflows', async () => {
  const early = await context.newPage();
  const pageErrors = [];
  early.on('pageerror', (error) => pageErrors.push(error.message));
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await early.route('**/js/main.js', async (route) => {
    await held;
    await route.continue();
  });
  const loading = early.goto(server.url);
  await early.waitForFunction(() => typeof window.SAMFD === 'function');
  const text = Buffer.from(descriptionText()).toString('base64');
  const scope = Buffer.alloc(2 * 1600 * 4).toString('base64');
  const name = Buffer.from('Gong.wav').toString('base64');
  await early.evaluate(([text, scope, name, root]) => {
    window.SAMFD(-1, text.length + 1, text);
    for (let i = 0; i < 400; i++) window.SAMFD(9, scope.length + 1, scope);
    for (let i = 0; i <= 400; i++) window.SPVFD(root, i / 800);
    window.SAMFD(4, name.length + 1, name);
  }, [text, scope, name, idOf('Root')]);
  release();
  await loading;
  await early.waitForFunction(() => typeof window.OndavelPage === 'object');
  assert.equal(await early.locator('[role="slider"], [role="switch"]').count(), params.length);
  assert.equal(await early.locator(control('Root')).getAttribute('aria-valuetext'), '200 Hz');
  assert.equal(await early.locator('#sample-name').textContent(), 'Gong.wav');
  assert.deepEqual(pageErrors, []);
  await early.close();
});

test('a sample name and a restored state from the instrument bring the page back', async () => {
  await freshPage();
  // A name with no answer before it is a loaded sample's.
  await sendMessage(page, 4, Buffer.from('Kalimba ö.aif'));
  assert.equal(await page.locator('#sample-name').textContent(), 'Kalimba ö.aif');
  await posted(page);

  const restored = JSON.stringify({ v: 1, vis: 1, ctl: 0, smp: 'Bells.wav' });
  await sendMessage(page, 6, Buffer.from(restored));
  assert.equal(await page.locator('#visuals').isVisible(), true);
  assert.equal(await page.locator('#dock').isVisible(), false);
  assert.deepEqual(await posted(page), [], 'a restored state is not sent back');
  await sendMessage(page, 1, [1]);
  await sendMessage(page, 4, Buffer.from('Bells.wav'));
  assert.equal(await page.locator('#sample-name').textContent(), 'Bells.wav');
  await sendMessage(page, 6, Buffer.from('not a state'));
  assert.equal(await page.locator('#visuals').isVisible(), true);
  assert.deepEqual(errors, []);
});

test('the sample line shows the sample as the instrument has it, never a name that does not play', async () => {
  await freshPage();
  const line = () => page.locator('#sample-name').evaluate((e) => `${e.textContent} [${e.className}]`);
  const answer = async (byte, name) => {
    await sendMessage(page, 1, [byte]);
    if (name) await sendMessage(page, 4, Buffer.from(name));
  };
  const restore = (smp) => sendMessage(page, 6, Buffer.from(JSON.stringify({ v: 1, vis: 0, ctl: 1, smp })));

  await restore('Bells.wav');
  const cases = [
    // answer, name, what the line shows
    [2, 'Bells.wav', 'Loading Bells.wav… [sample-name is-busy]'],
    [1, 'Bells.wav', 'Bells.wav [sample-name]'],
    // A sample the page sent as bytes: the instrument has no name for it; the page's state does.
    [1, '', 'Bells.wav [sample-name]'],
    // The state names a sample that was sent as bytes, which no state keeps.
    [4, '', 'Bells.wav is missing [sample-name is-missing]'],
    [3, 'Moved.wav', 'Moved.wav is missing [sample-name is-missing]'],
  ];
  for (const [byte, name, shown] of cases) {
    await answer(byte, name);
    assert.equal(await line(), shown, `answer ${byte} ${name}`);
  }
  await restore('');
  await answer(4, '');
  assert.equal(await line(), 'Drop a sample anywhere [sample-name is-empty]');

  // A failed load names its file; then the line shows what the instrument has.
  await answer(0, 'Gone.wav');
  await answer(3, 'Gone.wav');
  assert.equal(await line(), 'Gone.wav could not be loaded [sample-name is-error]');
  await page.waitForFunction(() => !document.getElementById('sample-name').classList.contains('is-error'));
  assert.equal(await line(), 'Gone.wav is missing [sample-name is-missing]');
  assert.deepEqual(errors, []);
});

test('MIDI lights the activity light; plug-in fit leaves no scroll bars', async () => {
  await freshPage();
  const lit = await page.evaluate(() => {
    window.SMMFD(144, 60, 100);
    return document.getElementById('midi').classList.contains('is-lit');
  });
  assert.equal(lit, true);
  await page.waitForSelector('#midi:not(.is-lit)');

  await page.setViewportSize({ width: 300, height: 200 });
  await page.evaluate(() => window.EnablePluginFit());
  const overflow = await page.evaluate(() => {
    const root = document.scrollingElement;
    return [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight];
  });
  assert.deepEqual(overflow, [0, 0]);
  await page.setViewportSize({ width: 1328, height: 747 });
  assert.deepEqual(errors, []);
});

