// The background: a deep, dim glow whose strength is the background level, a slowly drifting
// nebula tinted by the other views' hues (drawn now and then, not every frame), and the
// fading of the main canvas's trails.

const kNebulaClouds = [
  // orbit centre x, y (fractions), orbit radius, angular speed (rad/s), size, hue source
  [0.28, 0.38, 0.10, 0.021, 0.55, 'Spectrum Hue'],
  [0.72, 0.62, 0.12, -0.017, 0.60, 'CH2 Hue'],
  [0.55, 0.25, 0.08, 0.013, 0.45, 'CH1 Flow Hue'],
  [0.40, 0.78, 0.14, -0.011, 0.50, 'Spectrum Hue'],
];
const kNebulaHueFallback = 210;
const kNebulaEnergyGain = 0.6;       // how much the music's loudness lifts the nebula
const kCleanupInterval = 15;         // frames between the extra fades that clear faint residue
const kCleanupStyle = 'rgba(0,0,0,0.1)';
const kFadeSteps = 256;              // fade strengths are kept as this many ready-made styles

// The settings the background is drawn from: a change redraws it.
export const kBackgroundSettings = new Set(['Background Level', 'Background Nebula Show', 'Background Nebula Brightness',
  ...kNebulaClouds.map((cloud) => cloud[5])]);

const fadeStyles = Array.from({ length: kFadeSteps + 1 }, (_, i) => `rgba(0,0,0,${(i / kFadeSteps).toFixed(4)})`);

// The fill that takes away a share alpha of a canvas's light with 'destination-out'; never
// nothing, so faint light does not stall.
export function fadeStyle(alpha) {
  return fadeStyles[Math.min(kFadeSteps, Math.max(1, Math.round(alpha * kFadeSteps)))];
}

export function drawBackground(ctx, width, height, frame, energy) {
  const level = frame.value('Background Level', 1);
  const base = ctx.createRadialGradient(width * 0.5, height * 0.55, 0, width * 0.5, height * 0.55, Math.hypot(width, height) * 0.6);
  base.addColorStop(0, `hsl(222 45% ${(7 * level).toFixed(2)}%)`);
  base.addColorStop(1, `hsl(230 50% ${(1.6 * level).toFixed(2)}%)`);
  ctx.globalCompositeOperation = 'source-over';
  ctx.fillStyle = base;
  ctx.fillRect(0, 0, width, height);

  if (frame.value('Background Nebula Show', 1) < 0.5) return;
  const brightness = frame.value('Background Nebula Brightness', 1) * level * (1 + kNebulaEnergyGain * energy);
  if (brightness <= 0) return;
  ctx.globalCompositeOperation = 'lighter';
  const reach = Math.max(width, height);
  for (const [ox, oy, orbit, speed, size, hueName] of kNebulaClouds) {
    const angle = frame.time * speed;
    const x = (ox + orbit * Math.cos(angle)) * width;
    const y = (oy + orbit * Math.sin(angle * 1.3)) * height;
    const radius = size * reach * (1 + 0.08 * Math.sin(frame.time * speed * 5));
    const hue = frame.value(hueName, kNebulaHueFallback);
    const alpha = Math.min(1, 0.16 * brightness);
    const cloud = ctx.createRadialGradient(x, y, 0, x, y, radius);
    cloud.addColorStop(0, `hsl(${hue} 70% 45% / ${alpha.toFixed(3)})`);
    cloud.addColorStop(0.45, `hsl(${hue + 20} 60% 30% / ${(alpha * 0.45).toFixed(3)})`);
    cloud.addColorStop(1, 'hsl(0 0% 0% / 0)');
    ctx.fillStyle = cloud;
    ctx.fillRect(0, 0, width, height);
  }
  ctx.globalCompositeOperation = 'source-over';
}

// Removes a share of the earlier frames' light: the fade setting is the share taken away in
// one sixtieth of a second, so trails last as long at any frame rate; elapsed is the time
// since the last fade, box where light may be. Fading by small amounts stalls at faint 8-bit
// values; an occasional stronger fade clears that residue.
export function fadeTrails(frame, box, frameCount, elapsed) {
  const { ctx } = frame;
  const { x0, y0 } = box;
  const width = box.x1 - x0;
  const height = box.y1 - y0;
  const fade = Math.min(1, Math.max(0, frame.value('Background Fade', 0.46)));
  const alpha = 1 - Math.pow(1 - fade, elapsed * 60);
  ctx.globalCompositeOperation = 'destination-out';
  if (alpha >= 1) {
    ctx.clearRect(x0, y0, width, height);
  } else if (alpha > 0) {
    ctx.fillStyle = fadeStyle(alpha);
    ctx.fillRect(x0, y0, width, height);
  }
  if (frameCount % kCleanupInterval === 0) {
    ctx.fillStyle = kCleanupStyle;
    ctx.fillRect(x0, y0, width, height);
  }
  ctx.globalCompositeOperation = 'source-over';
}

// Takes the light away towards the canvas's upper and lower edges where asked, over reach
// pixels and where the box of light reaches them, so the views end softly where the canvas
// ends.
const edges = { top: null, bottom: null, height: 0, reach: 0 };
export function fadeEdges(ctx, box, height, reach, top, bottom) {
  if (edges.height !== height || edges.reach !== reach) {
    edges.top = ctx.createLinearGradient(0, 0, 0, reach);
    edges.top.addColorStop(0, 'rgba(0,0,0,1)');
    edges.top.addColorStop(1, 'rgba(0,0,0,0)');
    edges.bottom = ctx.createLinearGradient(0, height - reach, 0, height);
    edges.bottom.addColorStop(0, 'rgba(0,0,0,0)');
    edges.bottom.addColorStop(1, 'rgba(0,0,0,1)');
    edges.height = height;
    edges.reach = reach;
  }
  const width = box.x1 - box.x0;
  ctx.globalCompositeOperation = 'destination-out';
  if (top && box.y0 < reach) {
    ctx.fillStyle = edges.top;
    ctx.fillRect(box.x0, 0, width, reach);
  }
  if (bottom && box.y1 > height - reach) {
    ctx.fillStyle = edges.bottom;
    ctx.fillRect(box.x0, height - reach, width, reach);
  }
  ctx.globalCompositeOperation = 'source-over';
}
