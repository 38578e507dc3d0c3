// The body of an async function run inside the page, in Chromium and in WebKitGTK alike:
// it feeds the page the parameter description once (kFeed, defined before this text), then
// measures what a reader meets at the current window size and returns it as JSON text:
// - small: visible texts set below the size floor;
// - cut: labels and texts whose words do not fit their box;
// - outside: controls that lie partly outside the window;
// - targets: controls smaller than the smallest comfortable click target;
// - covered: dock controls that the open visual panel lies over;
// - contrast: texts whose contrast is too low against the darkest backing their panels give
//   when the brightest possible picture (white) lies behind the see-through panels.
const kMinTextPx = 9;
const kMinTargetPx = 24;
const kMinContrast = 4.5;

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
if (!document.querySelector('.knob')) {
  window.SAMFD(-1, kFeed.text.length + 1, kFeed.text);
  for (const [id, value] of kFeed.values) window.SPVFD(id, value);
}
await document.fonts.ready;
await frame();
await frame();

const visible = (element) => {
  if (element.getClientRects().length === 0) return false;
  for (let e = element; e; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.visibility === 'hidden' || Number(style.opacity) === 0) return false;
  }
  return true;
};
const ownText = (element) => Array.from(element.childNodes)
  .filter((node) => node.nodeType === Node.TEXT_NODE)
  .map((node) => node.textContent.trim())
  .join(' ')
  .trim();
const texts = () => Array.from(document.body.querySelectorAll('*')).filter((e) => ownText(e) && visible(e));
const describe = (element) => `${element.className || element.tagName}: ${ownText(element)}`;

// ---- Colour ----
const parseColour = (text) => {
  const m = text.match(/rgba?\(([^)]+)\)/);
  if (!m) return [0, 0, 0, 0];
  const parts = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
  return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
};
const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a)];
const channel = (c) => {
  const v = c / 255;
  return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
};
const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
const ratio = (x, y) => {
  const [hi, lo] = [luminance(x), luminance(y)].sort((p, q) => q - p);
  return (hi + 0.05) / (lo + 0.05);
};
// Text against the solid backgrounds of its panels, laid over a given picture colour;
// opacity thins every layer of the element it is set on and of its descendants.
const contrastOver = (element, picture) => {
  const chain = [];
  // The picture is drawn over the page's own background, so that one never shows.
  for (let e = element; e && e !== document.body; e = e.parentElement) chain.unshift(e);
  let behind = picture;
  let alpha = 1;
  for (const e of chain) {
    const style = getComputedStyle(e);
    alpha *= Number(style.opacity);
    const [r, g, b, a] = parseColour(style.backgroundColor);
    if (a > 0) behind = over([r, g, b, a * alpha], behind);
  }
  const [r, g, b, a] = parseColour(getComputedStyle(element).color);
  return ratio(over([r, g, b, a * alpha], behind), behind);
};
const lowContrast = (element) => {
  const worst = Math.min(contrastOver(element, [255, 255, 255]), contrastOver(element, [0, 0, 0]));
  return worst < kMinContrast ? [`${describe(element)} ${worst.toFixed(2)}`] : [];
};

// ---- Measures ----
const controls = () => Array.from(document.querySelectorAll('button, a, label, [role="slider"], [role="switch"]')).filter(visible);
const fits = (element) => {
  if (element.scrollWidth > element.clientWidth) return false;
  const range = document.createRange();
  range.selectNodeContents(element);
  return range.getBoundingClientRect().width <= element.getBoundingClientRect().width + 0.01;
};
const kLabels = '.knob-label, .knob-value, .slider-label, .slider-value, .pill, .switch-label, .group-title, .voice-title, .vsection-title, .brand-name';

const result = { width: innerWidth, height: innerHeight };
result.small = texts().filter((e) => parseFloat(getComputedStyle(e).fontSize) < kMinTextPx - 0.01)
  .map((e) => `${describe(e)} ${getComputedStyle(e).fontSize}`);
result.cut = Array.from(document.querySelectorAll(kLabels)).filter(visible).filter((e) => !fits(e)).map(describe);
result.outside = controls().filter((e) => {
  const box = e.getBoundingClientRect();
  return box.left < 0 || box.top < 0 || box.right > innerWidth + 0.01 || box.bottom > innerHeight + 0.01;
}).map((e) => e.getAttribute('aria-label') || e.id || e.className);
result.targets = controls().filter((e) => {
  const box = e.getBoundingClientRect();
  return box.width < kMinTargetPx || box.height < kMinTargetPx;
}).map((e) => {
  const box = e.getBoundingClientRect();
  return `${e.getAttribute('aria-label') || e.id || e.className} ${box.width.toFixed(1)}x${box.height.toFixed(1)}`;
});

// The texts that show only now and then: a status of the sample line and the drop hint.
const name = document.getElementById('sample-name');
const hint = document.getElementById('drop-hint');
result.contrast = texts().flatMap(lowContrast);
for (const state of ['is-empty', 'is-busy', 'is-error']) {
  name.classList.add(state);
  result.contrast.push(...lowContrast(name).map((text) => `${state} ${text}`));
  name.classList.remove(state);
}
hint.style.transition = 'none';
hint.classList.add('is-visible');
result.contrast.push(...lowContrast(hint.firstElementChild));
hint.classList.remove('is-visible');
getComputedStyle(hint).opacity; // settles the hidden state before the fade returns
hint.style.transition = '';

// The visual panel opened over the dock.
const visuals = document.getElementById('visuals');
const wasHidden = visuals.hidden;
visuals.hidden = false;
await frame();
await frame();
const panel = visuals.getBoundingClientRect();
result.covered = Array.from(document.querySelectorAll('#dock [role="slider"], #dock [role="switch"]')).filter((e) => {
  const box = e.getBoundingClientRect();
  return box.left < panel.right && box.right > panel.left && box.top < panel.bottom && box.bottom > panel.top;
}).map((e) => e.getAttribute('aria-label'));
result.contrast.push(...texts().filter((e) => visuals.contains(e)).flatMap(lowContrast));
visuals.hidden = wasHidden;
return JSON.stringify(result);
