// Colour texts for the canvas, made once and reused: a frame's colours repeat from frame to
// frame, so drawing builds no new strings once the picture is steady.

const kLimit = 4096;                 // distinct colours kept before the cache starts again
const cache = new Map();

// hsl(h s% l% / a) with h, s and l rounded to whole numbers and a to hundredths.
export function hsla(h, s, l, a) {
  const hue = ((Math.round(h) % 360) + 360) % 360;
  const sat = Math.round(s);
  const light = Math.round(l);
  const alpha = Math.round(Math.min(1, Math.max(0, a)) * 100);
  const key = ((hue * 101 + sat) * 101 + light) * 101 + alpha;
  let text = cache.get(key);
  if (text === undefined) {
    if (cache.size >= kLimit) cache.clear();
    text = `hsl(${hue} ${sat}% ${light}% / ${alpha / 100})`;
    cache.set(key, text);
  }
  return text;
}
