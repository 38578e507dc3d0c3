// The drawing's bookkeeping of where its light is (what is cleared when a box of light
// shrinks must be exactly the part that was left behind), wide lines drawn as thin ones, and
// which animation frames are drawn.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Box, clearOutside } from '../../resources/web/js/visuals/box.js';
import { newLines, sideBySide } from '../../resources/web/js/visuals/lines.js';
import { frameDue, frameInterval, kSoftwareFrameRate } from '../../resources/web/js/visuals/pacing.js';

const kSide = 12;

function box(x0, y0, x1, y1) {
  const b = new Box();
  if (x1 > x0) b.include(x0, y0, x1, y1);
  return b;
}

// Marks the cells of a kSide × kSide grid that clearRect calls cover, and counts the calls.
function recorder() {
  const cleared = new Uint8Array(kSide * kSide);
  return {
    cleared,
    calls: 0,
    clearRect(x, y, w, h) {
      this.calls++;
      assert.ok(w > 0 && h > 0, `no empty rectangle: ${[x, y, w, h]}`);
      for (let j = y; j < y + h; j++) for (let i = x; i < x + w; i++) cleared[j * kSide + i]++;
    },
  };
}

const within = (b, i, j) => !b.empty && i >= b.x0 && i < b.x1 && j >= b.y0 && j < b.y1;

test('shrinking light clears what was left behind, once, and nothing that still shines', () => {
  const outer = box(2, 2, 10, 9);
  const cases = [
    ['inside', box(4, 4, 7, 6)],
    ['over the left edge', box(0, 3, 5, 6)],
    ['over a corner', box(8, 7, 12, 12)],
    ['disjoint', box(10, 9, 12, 12)],
    ['empty', new Box()],
    ['the same', box(2, 2, 10, 9)],
    ['covering it', box(0, 0, 12, 12)],
  ];
  for (const [name, inner] of cases) {
    const ctx = recorder();
    clearOutside(ctx, outer, inner);
    assert.ok(ctx.calls <= 4, `${name}: at most four rectangles, ${ctx.calls}`);
    for (let j = 0; j < kSide; j++) {
      for (let i = 0; i < kSide; i++) {
        const expected = within(outer, i, j) && !within(inner, i, j) ? 1 : 0;
        assert.equal(ctx.cleared[j * kSide + i], expected, `${name}: cell ${i},${j}`);
      }
    }
  }
});

test('a box holds what is added and fits whole pixels inside the canvas', () => {
  const b = new Box();
  assert.ok(b.empty);
  b.include(3.2, 4.7, 5.1, 6.2);
  b.include(Infinity, Infinity, -Infinity, -Infinity);   // a view that drew nothing
  b.fit(1, 5, 100);
  assert.deepEqual([b.x0, b.y0, b.x1, b.y1], [2, 3, 5, 8]);
  const off = box(-20, -20, -10, -10);
  off.fit(1, 50, 50);
  assert.ok(off.empty, 'a box wholly outside the canvas is empty');
});

test('thin lines side by side cover the width of the wide line, centred, with its light', () => {
  for (const width of [0.5, 1, 1.1, 1.6, 2.2, 3.2, 5.5]) {
    const lines = sideBySide(width, newLines());
    assert.ok(lines.lineWidth <= 1, `${width}: every line is thin`);
    const last = lines.first + (lines.copies - 1) * lines.step;
    const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${width}: ${what}: ${a} vs ${b}`);
    near(lines.first, -last, 'centred on the line');
    // A line that rounds to one thin line stays one, with the light of its width.
    near(last - lines.first + lines.lineWidth, lines.copies > 1 ? width : Math.min(width, 1), 'as wide as the line');
    near(lines.copies * lines.lineWidth * lines.light, width, 'as much light as the line');
  }
});

// The frames drawn over two seconds of animation frames at the given times, as frames a second
// and the longest gap between two of them.
function drawnFrames(stamps, interval) {
  const drawn = [];
  for (const stamp of stamps) if (frameDue(stamp, drawn.at(-1) ?? 0, interval)) drawn.push(stamp);
  const gaps = drawn.slice(1).map((t, i) => t - drawn[i]);
  return { perSecond: (drawn.length - 1) / ((drawn.at(-1) - drawn[0]) / 1000), longest: Math.max(...gaps), shortest: Math.min(...gaps) };
}

function clock(hz, jitterMs = 0) {
  // A fixed sequence of offsets stands for a timer's jitter: the test stays the same every run.
  const jitter = [0, 0.6, -0.4, 0.9, -0.8, 0.3];
  return Array.from({ length: 2 * hz }, (_, i) => 1 + (i * 1000) / hz + jitterMs * jitter[i % jitter.length]);
}

test('painting in software, the views are drawn at an even 30 frames a second or more', () => {
  const interval = frameInterval(true);
  assert.equal(interval, 1000 / kSoftwareFrameRate);
  const cases = [
    // clock, frames a second drawn, every gap between frames (ms)
    ['60 Hz', clock(60), 30, [33.3, 33.4]],
    ['60 Hz with jitter', clock(60, 4), 30, [29, 38]],
    ['75 Hz', clock(75), 37.5, [26.6, 26.7]],
    ['120 Hz', clock(120), 40, [24.9, 25.1]],
    ['144 Hz', clock(144), 36, [27.7, 27.8]],
    ['an overloaded 20 Hz', clock(20), 20, [49.9, 50.1]],
  ];
  for (const [name, stamps, rate, [shortest, longest]] of cases) {
    const drawn = drawnFrames(stamps, interval);
    assert.ok(Math.abs(drawn.perSecond - rate) < 0.6, `${name}: ${drawn.perSecond} frames a second`);
    assert.ok(drawn.shortest >= shortest && drawn.longest <= longest, `${name}: gaps ${drawn.shortest} to ${drawn.longest}`);
  }
});

test('with a GPU every animation frame is drawn', () => {
  const drawn = drawnFrames(clock(60), frameInterval(false));
  assert.ok(Math.abs(drawn.perSecond - 60) < 0.6, `${drawn.perSecond} frames a second`);
});
