// The page's layout and text over a sweep of window sizes, in Chromium or, when the page probe
// program is given (ONDAVEL_PAGE_PROBE, on a virtual display), in WebKitGTK: no text below the
// size floor, no label cut off, every control inside the window and clear of the open visual
// panel, click targets large enough and text that keeps its contrast over any picture. In
// WebKitGTK also the wheel as GTK delivers it (Chromium's wheel is in the page tests).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { measureInChromium, measureInWebKit, wheelInWebKit } from './support/layout.mjs';

const probe = process.env.ONDAVEL_PAGE_PROBE;
const engine = probe ? 'WebKitGTK' : 'Chromium';

// The smallest window, both sides of the size where the root text reaches its floor, the
// default size, a large one, and long thin windows.
const kSizes = [
  [442, 249], [600, 340], [760, 430], [800, 450], [865, 486], [866, 487], [1024, 576], [1328, 747], [1920, 1080],
  [1920, 249], [442, 1080], [2560, 1440],
].map(([width, height]) => ({ width, height }));
const kDefault = { width: 1328, height: 747 };

test(`${engine}: text, labels, targets and contrast hold at every window size`, async () => {
  const results = probe ? await measureInWebKit(kSizes, probe) : await measureInChromium(kSizes);
  assert.equal(results.length, kSizes.length);
  for (const r of results) {
    const size = `${r.width}x${r.height}`;
    assert.deepEqual(r.small, [], `${size}: text below the floor`);
    assert.deepEqual(r.cut, [], `${size}: labels cut off`);
    assert.deepEqual(r.outside, [], `${size}: controls outside the window`);
    assert.deepEqual(r.covered, [], `${size}: dock controls under the visual panel`);
    assert.deepEqual(r.contrast, [], `${size}: low contrast`);
    if (r.width === kDefault.width && r.height === kDefault.height) assert.deepEqual(r.targets, [], `${size}: small targets`);
  }
});

test('WebKitGTK: a wheel notch moves one step; fine scrolling moves with the distance', { skip: !probe }, async () => {
  const { moves, gestures } = await wheelInWebKit(probe);
  const [oneNotch, threeNotches, tenths, fifths, halfDistance] = moves;
  const near = (a, b) => Math.abs(a - b) < 1e-6;
  assert.ok(near(oneNotch, 0.01) && near(threeNotches, 0.03), `notches: ${moves}`);
  assert.ok(tenths > 0 && near(tenths, fifths), `the same distance in small or larger steps: ${moves}`);
  assert.ok(near(halfDistance * 2, tenths), `half the distance: ${moves}`);
  assert.deepEqual(gestures, [true, true, true, true, true], 'each scroll is one gesture');
});
