// The spectrum drawn along a spiral: low frequencies at the inner end, high at the outer,
// with the bins spaced by octave. Each band is a ray of light pointing outward from the
// spiral, as long and as bright as the band is loud. The spiral turns, and its hue can drift.

import { kSpectrumBins } from '../protocol.js';
import { hsla } from './colour.js';
import { newLines, sideBySide } from './lines.js';

const kBands = 160;
const kBandsPerStroke = 16;
const kQuietLevel = 0.05;            // bands below this level draw no ray
const kFloorDb = -96;                 // silence
const kRangeDb = 84;                  // from silence to a full-scale band
const kReleasePerSecond = 2.5;        // how fast a band falls back, in level per second
const kTargetDecay = 0.92;            // per frame of data: a band's peak eases off between frames
const kSpinRadiansPerSecond = 0.35;   // at spin 1
const kHueDegreesPerSecond = 12;      // at hue speed 1
const kHueSpreadDegrees = 80;         // hue change from the lowest to the highest band
const kOuterRadius = 0.46;            // of the shorter side, at size 1
const kInnerRadius = 0.1;             // of the outer radius, at inner 1
const kRayReach = 0.9;                // ray length at full level, in spiral turn spacings
const kRayReachLimit = 0.3;           // and never more than this share of the outer radius

export class SpectrumView {
  constructor() {
    this.levels = new Float32Array(kBands);
    this.target = new Float32Array(kBands);
    // Band b takes bins from edges[b] up to edges[b + 1], spaced evenly in log frequency.
    this.edges = new Uint16Array(kBands + 1);
    for (let b = 0; b <= kBands; b++) {
      const bin = Math.round(Math.pow(kSpectrumBins - 1, b / kBands));
      this.edges[b] = Math.min(kSpectrumBins, Math.max(1, bin));
    }
    this.angle = 0;
    this.hueOffset = 0;
    this.energy = 0;
    this.lines = newLines();
  }

  // Takes one frame's magnitudes (kSpectrumBins values, linear, 1 = full scale).
  push(magnitudes) {
    let sum = 0;
    for (let b = 0; b < kBands; b++) {
      let peak = 0;
      const end = Math.max(this.edges[b] + 1, this.edges[b + 1]);
      for (let k = this.edges[b]; k < end; k++) if (magnitudes[k] > peak) peak = magnitudes[k];
      const db = peak > 0 ? 20 * Math.log10(peak) : kFloorDb;
      const level = Math.min(1, Math.max(0, (db - kFloorDb) / kRangeDb));
      this.target[b] = Math.max(level, this.target[b] * kTargetDecay);
      sum += level;
    }
    this.energy = sum / kBands;
  }

  draw(frame) {
    const { ctx, width, height, dt } = frame;
    const v = frame.value;
    this.angle += v('Spectrum Spin', 1) * kSpinRadiansPerSecond * dt;
    if (v('Spectrum Hue Rotate', 0) >= 0.5) this.hueOffset = (this.hueOffset + v('Spectrum Hue Speed', 0.3) * kHueDegreesPerSecond * dt) % 360;
    const fall = kReleasePerSecond * dt;
    for (let b = 0; b < kBands; b++) {
      const t = this.target[b];
      this.levels[b] = t > this.levels[b] ? t : Math.max(t, this.levels[b] - fall);
    }
    if (v('Spectrum Show', 1) < 0.5) return;

    const brightness = v('Spectrum Brightness', 1);
    const shorter = Math.min(width, height);
    const outer = kOuterRadius * shorter * v('Spectrum Size', 1);
    const inner = Math.min(outer * 0.95, outer * kInnerRadius * v('Spectrum Inner', 1));
    const turns = Math.max(0.5, v('Spectrum Turns', 1));
    const cx = width * (0.5 + 0.5 * v('Spectrum X', 0));
    const cy = height * (0.5 - 0.5 * v('Spectrum Y', 0));
    const hue = v('Spectrum Hue', 194) + this.hueOffset;
    const spacing = Math.max(outer - inner, 1) / turns;
    const sweep = turns * Math.PI * 2;
    const thickness = Math.max(1, 2.2 * frame.scale);
    const rayReach = Math.min(spacing * kRayReach, outer * kRayReachLimit);
    const reach = outer + rayReach + thickness;
    frame.drawn.include(cx - reach, cy - reach, cx + reach, cy + reach);

    // Flat ends: round ones add many edges to every ray and do not show at this width.
    ctx.lineCap = 'butt';
    // The spiral itself, faint, so its shape shows even in silence; thin lines side by side
    // (see lines.js), a little further out each.
    const lines = sideBySide(Math.max(1, frame.scale), this.lines);
    ctx.lineWidth = lines.lineWidth;
    ctx.beginPath();
    for (let copy = 0; copy < lines.copies; copy++) {
      const out = lines.first + copy * lines.step;
      for (let b = 0; b <= kBands; b++) {
        const f = b / kBands;
        const a = this.angle + f * sweep;
        const r = inner + (outer - inner) * f + out;
        if (b === 0) ctx.moveTo(cx + r * Math.cos(a), cy + r * Math.sin(a));
        else ctx.lineTo(cx + r * Math.cos(a), cy + r * Math.sin(a));
      }
    }
    ctx.strokeStyle = hsla(hue, 60, 60, 0.1 * brightness * lines.light);
    ctx.stroke();

    // Rays are stroked in runs of neighbouring bands that share one colour: a few strokes
    // a frame instead of one per band, while each ray keeps its own length. A ray's thin
    // lines lie side by side across it.
    sideBySide(thickness, lines);
    ctx.lineWidth = lines.lineWidth;
    for (let first = 0; first < kBands; first += kBandsPerStroke) {
      const last = Math.min(kBands, first + kBandsPerStroke);
      let energy = 0;
      let peak = 0;
      for (let b = first; b < last; b++) {
        energy += this.levels[b] * this.levels[b];
        peak = Math.max(peak, this.levels[b]);
      }
      const alpha = Math.min(1, 0.8 * brightness * energy / (last - first));
      if (alpha < 0.01) continue;
      ctx.beginPath();
      for (let b = first; b < last; b++) {
        const level = this.levels[b];
        if (level < kQuietLevel) continue;
        const f = (b + 0.5) / kBands;
        const a = this.angle + f * sweep;
        const r = inner + (outer - inner) * f;
        const c = Math.cos(a);
        const s = Math.sin(a);
        const end = r + rayReach * level;
        for (let copy = 0; copy < lines.copies; copy++) {
          const across = lines.first + copy * lines.step;
          const x = cx - s * across;
          const y = cy + c * across;
          ctx.moveTo(x + r * c, y + r * s);
          ctx.lineTo(x + end * c, y + end * s);
        }
      }
      const f = (first + last) / 2 / kBands;
      ctx.strokeStyle = hsla(hue + f * kHueSpreadDegrees, 80, 52 + 28 * peak, Math.min(1, alpha * lines.light));
      ctx.stroke();
    }
  }
}
