// The drawing loop: two canvases behind the controls, redrawn on every animation frame.
// The background canvas is small and stretched by the browser, which blurs it into soft
// light for free; the main canvas has the display's full pixel density and keeps a fading
// trace of earlier frames, so moving light leaves trails.

import { drawBackground, fadeTrails } from './background.js';
import { SpectrumView } from './spectrum.js';
import { FlowView } from './flow.js';
import { ParticleView } from './particles.js';

const kBackgroundScale = 1 / 8;      // background canvas pixels per CSS pixel
const kFrameRingSize = 512;
const kMaxFrameSeconds = 0.1;        // a stalled tab does not make things jump ahead
const kBackgroundEvery = 2;
const kFadeEvery = 2;
const kReferenceHeight = 747;        // sizes in the views are set for a view this high

export class Scene {
  constructor(backCanvas, mainCanvas) {
    this.back = backCanvas;
    this.main = mainCanvas;
    this.backContext = backCanvas.getContext('2d', { alpha: false });
    this.context = mainCanvas.getContext('2d');
    this.values = new Map();
    this.spectrum = new SpectrumView();
    this.flow = new FlowView();
    this.particles = new ParticleView();
    this.time = 0;
    this.lastStamp = 0;
    this.frameTimes = new Float32Array(kFrameRingSize);
    this.frameCount = 0;
    this.sinceFade = 0;
    this.size = { width: 0, height: 0, dpr: 1 };
    this.frame = (stamp) => this.draw(stamp);
    // What the views get each frame; one object, refilled, so drawing makes no garbage.
    this.frameInfo = { ctx: this.context, width: 0, height: 0, scale: 1, dpr: 1, dt: 0, time: 0, value: (name, fallback) => this.value(name, fallback) };
  }

  // Plain values of parameters by name; the views read what they need.
  setValue(name, plain) {
    this.values.set(name, plain);
  }

  value(name, fallback) {
    const v = this.values.get(name);
    return v === undefined ? fallback : v;
  }

  start() {
    requestAnimationFrame(this.frame);
  }

  fit() {
    const dpr = window.devicePixelRatio || 1;
    const width = this.main.clientWidth;
    const height = this.main.clientHeight;
    const s = this.size;
    if (width === s.width && height === s.height && dpr === s.dpr) return false;
    s.width = width;
    s.height = height;
    s.dpr = dpr;
    this.main.width = Math.max(1, Math.round(width * dpr));
    this.main.height = Math.max(1, Math.round(height * dpr));
    this.back.width = Math.max(1, Math.ceil(width * kBackgroundScale));
    this.back.height = Math.max(1, Math.ceil(height * kBackgroundScale));
    return true;
  }

  draw(stamp) {
    requestAnimationFrame(this.frame);
    const begin = performance.now();
    const dt = this.lastStamp ? Math.min(kMaxFrameSeconds, (stamp - this.lastStamp) / 1000) : 0;
    this.lastStamp = stamp;
    this.time += dt;
    const resized = this.fit();
    const frame = this.frameInfo;
    frame.width = this.main.width;
    frame.height = this.main.height;
    frame.scale = Math.min(frame.width, frame.height) / kReferenceHeight;
    frame.dpr = this.size.dpr;
    frame.dt = dt;
    frame.time = this.time;
    // The blurred background changes slowly: every other frame is enough.
    if (resized || this.frameCount % kBackgroundEvery === 0) drawBackground(this.backContext, this.back.width, this.back.height, frame, this.spectrum.energy);
    // Fading the whole canvas costs as much as all the views together; every other frame,
    // by the time of two, looks the same.
    this.sinceFade += dt;
    if (this.frameCount % kFadeEvery === 0) {
      fadeTrails(frame, this.frameCount / kFadeEvery, this.sinceFade);
      this.sinceFade = 0;
    }
    this.flow.draw(frame);
    this.spectrum.draw(frame);
    this.particles.draw(frame);
    this.frameTimes[this.frameCount % kFrameRingSize] = performance.now() - begin;
    this.frameCount++;
  }

  // The work times of the most recent frames, in milliseconds.
  recentFrameTimes() {
    const n = Math.min(this.frameCount, kFrameRingSize);
    return Array.from(this.frameTimes.subarray(0, n));
  }
}
