// The two scope channels of the granular voice drawn as a figure (left against a delayed
// right), turned so a centred mono signal stands upright. The figure has a canvas of its
// own, no larger than the figure can grow, which keeps its trail: each new shape is stroked
// once, and the canvas fades so that a shape has nearly gone after as many newer shapes as
// the trail setting keeps.

import { kScopeFrames } from '../protocol.js';
import { fadeStyle } from './background.js';
import { hsla } from './colour.js';

const kScopePoints = 320;
const kMaxTrail = 24;
const kTrailPerUnit = 8;                 // kept shapes per unit of the trail setting
const kShapesPerSecond = 50;             // the instrument's scope messages
const kTrailRemains = 0.05;              // what is left of a shape at the end of the trail
const kScopeReach = 0.2;                 // of the shorter side, at spread 1
const kBoxReach = 1.5;                   // the canvas's half side, in reaches: the figure's corners and a gain still settling
const kScopeTurnPerSecond = 0.08;        // radians, at motion 1
const kGainLimits = [1, 10];
const kShapeAlpha = 0.45;

export class ScopeView {
  constructor(canvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.curves = [];
    for (let i = 0; i < kMaxTrail; i++) this.curves.push(new Float32Array(kScopePoints * 2));
    this.curveCount = 0;
    this.newestCurve = -1;
    this.unstroked = 0;
    this.gain = kGainLimits[0];
    this.rotation = 0;
    this.blank = true;
    // The canvas's place in the window, in device pixels.
    this.box = { left: 0, top: 0, width: 0, height: 0, dpr: 0 };
  }

  // A scope snapshot: left and right, kScopeFrames values each; the delay is in frames.
  add(left, right, delayFrames) {
    const delay = Math.min(kScopeFrames - kScopePoints, Math.max(0, Math.round(delayFrames)));
    const stride = (kScopeFrames - delay) / kScopePoints;
    const curve = this.curves[(this.newestCurve + 1) % kMaxTrail];
    let peak = 0;
    for (let j = 0; j < kScopePoints; j++) {
      const i = delay + Math.floor(j * stride);
      const a = left[i];
      const b = right[i - delay];
      curve[2 * j] = a;
      curve[2 * j + 1] = b;
      peak = Math.max(peak, Math.abs(a), Math.abs(b));
    }
    this.newestCurve = (this.newestCurve + 1) % kMaxTrail;
    this.curveCount = Math.min(kMaxTrail, this.curveCount + 1);
    this.unstroked = Math.min(kMaxTrail, this.unstroked + 1);
    const wanted = peak > 1e-6 ? 0.9 / peak : kGainLimits[1];
    const target = Math.min(kGainLimits[1], Math.max(kGainLimits[0], wanted));
    this.gain += (target - this.gain) * (target < this.gain ? 0.5 : 0.05);
  }

  // Places the canvas around the window's centre, within the band from highest to lowest
  // where the views draw.
  place(width, height, highest, lowest, dpr, spread) {
    const half = Math.ceil(kBoxReach * kScopeReach * Math.min(width, height) * spread);
    const left = Math.round(width / 2) - half;
    const top = Math.max(highest, Math.round(height / 2) - half);
    const boxHeight = Math.max(1, Math.min(Math.round(height / 2) + half, lowest) - top);
    const b = this.box;
    if (b.left === left && b.top === top && b.width === 2 * half && b.height === boxHeight && b.dpr === dpr) return;
    Object.assign(b, { left, top, width: 2 * half, height: boxHeight, dpr });
    this.canvas.width = Math.max(1, b.width);
    this.canvas.height = b.height;
    const style = this.canvas.style;
    style.left = `${left / dpr}px`;
    style.top = `${top / dpr}px`;
    style.width = `${b.width / dpr}px`;
    style.height = `${b.height / dpr}px`;
  }

  draw(frame, highest, lowest) {
    const { width, height, dt } = frame;
    const v = frame.value;
    const ctx = this.ctx;
    this.rotation += v('CH2 Motion', 1) * kScopeTurnPerSecond * dt;
    if (v('CH2 Show', 1) < 0.5) {
      if (!this.blank) ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
      this.blank = true;
      this.unstroked = 0;
      return;
    }
    const spread = v('CH2 Spread', 1);
    this.place(width, height, highest, lowest, frame.dpr, spread);
    const trail = Math.min(this.curveCount, Math.max(1, Math.round(v('CH2 Scope Trail', 1) * kTrailPerUnit)));
    if (this.curveCount === 0) return;

    const keep = Math.pow(kTrailRemains, (dt * kShapesPerSecond) / trail);
    ctx.globalCompositeOperation = 'destination-out';
    ctx.fillStyle = fadeStyle(1 - keep);
    ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
    ctx.globalCompositeOperation = 'source-over';

    const shapes = Math.min(this.unstroked, trail);
    this.unstroked = 0;
    const brightness = v('CH2 Brightness', 1) * (v('Mute', 0) >= 0.5 ? 0.35 : 1);
    const alpha = Math.min(1, kShapeAlpha * brightness);
    if (shapes === 0 || alpha < 0.01) return;
    const reach = kScopeReach * Math.min(width, height) * spread * this.gain;
    const cx = width / 2 - this.box.left;
    const cy = height / 2 - this.box.top;
    const turn = Math.PI / 4 + this.rotation;
    const c = Math.cos(turn) * reach;
    const s = Math.sin(turn) * reach;
    // Bevelled joins: round joins on long polylines cost far more and look the same at this width.
    // A true stroke, not thin lines side by side (lines.js): thin lines light the joints of
    // the figure's many short pieces twice, and it would shine brighter.
    ctx.lineJoin = 'bevel';
    ctx.lineWidth = Math.max(0.5, v('CH2 Line Width', 1) * 1.1 * frame.scale);
    ctx.beginPath();
    for (let age = shapes - 1; age >= 0; age--) {
      const curve = this.curves[(this.newestCurve - age + kMaxTrail) % kMaxTrail];
      for (let j = 0; j < kScopePoints; j++) {
        const a = curve[2 * j];
        const b = curve[2 * j + 1];
        const x = cx + a * c - b * s;
        const y = cy - (a * s + b * c);
        if (j === 0) ctx.moveTo(x, y);
        else ctx.lineTo(x, y);
      }
    }
    ctx.strokeStyle = hsla(v('CH2 Hue', 32) + 12, 85, 75, alpha);
    ctx.stroke();
    this.blank = false;
  }
}
