// The drawing loop. Where nothing composites the page's layers, every changed pixel of a
// frame is painted again with everything above and below it, so the loop keeps the changing
// area small:
// - the backdrop is drawn small and stretched once onto a canvas of the window's full pixel
//   size (stretching blurs it into soft light; a browser stretching it with every frame
//   costs more than all the views), again only when its settings, the window or the music's
//   loudness change, and every few seconds for its slow drift;
// - the views draw on a canvas between the top bar and the sound dock, so neither is painted
//   again every frame; the canvas keeps a fading trace of earlier frames, so moving light
//   leaves trails, and its edges fade out towards the bar and the dock;
// - sizes come from a ResizeObserver, never from layout reads during a frame;
// - a governor lowers the views' density while frames run long, and raises it again.
// Views draw in window coordinates; the canvas shows the band of the window it covers.

import { drawBackground, fadeTrails, fadeEdges, kBackgroundSettings } from './background.js';
import { SpectrumView } from './spectrum.js';
import { FlowView } from './flow.js';
import { ParticleView } from './particles.js';
import { ScopeView } from './scope.js';

const kBackgroundScale = 1 / 8;      // background canvas pixels per CSS pixel
// A new backdrop repaints the whole window, dock included: it follows its slow drift every
// few seconds, and the music's loudness when that has changed enough to see, at most twice
// a second.
const kBackgroundDriftSeconds = 5;
const kBackgroundEnergySeconds = 0.5;
const kBackgroundEnergyStep = 0.04;
const kFrameRingSize = 512;
const kMaxFrameSeconds = 0.1;        // a stalled tab does not make things jump ahead
const kFadeEvery = 2;
const kReferenceHeight = 747;        // sizes in the views are set for a view this high
const kEdgeFadeCssPixels = 28;
// The governor: frame intervals are smoothed over about kIntervalSmoothing frames; density
// falls by kQualityStep while they stay above kSlowFrameMs and rises again below kFastFrameMs.
const kIntervalSmoothing = 20;
const kSlowFrameMs = 24;
const kFastFrameMs = 19;
const kQualityStep = 0.02;
const kMinQuality = 0.5;

export class Scene {
  constructor(backCanvas, mainCanvas, scopeCanvas) {
    this.back = backCanvas;
    this.main = mainCanvas;
    this.backContext = backCanvas.getContext('2d', { alpha: false });
    this.glow = document.createElement('canvas');
    this.glowContext = this.glow.getContext('2d', { alpha: false });
    this.context = mainCanvas.getContext('2d');
    this.values = new Map();
    this.spectrum = new SpectrumView();
    this.flow = new FlowView();
    this.particles = new ParticleView();
    this.scope = new ScopeView(scopeCanvas);
    this.time = 0;
    this.lastStamp = 0;
    this.frameTimes = new Float32Array(kFrameRingSize);
    this.frameCount = 0;
    this.sinceFade = 0;
    this.sinceBackground = 0;
    this.backgroundStale = true;
    this.backgroundEnergy = 0;
    this.interval = 1000 / 60;
    // CSS sizes as last observed, and the device-pixel sizes the canvases were fitted to.
    this.observed = { width: 0, height: 0, canvasTop: 0, canvasHeight: 0 };
    this.size = { width: 0, height: 0, canvasTop: 0, canvasHeight: 0, dpr: 0 };
    this.frame = (stamp) => this.draw(stamp);
    // What the views get each frame; one object, refilled, so drawing makes no garbage.
    this.frameInfo = { ctx: this.context, width: 0, height: 0, scale: 1, dpr: 1, dt: 0, time: 0, quality: 1, value: (name, fallback) => this.value(name, fallback) };
  }

  // Plain values of parameters by name; the views read what they need.
  setValue(name, plain) {
    if (kBackgroundSettings.has(name) && this.values.get(name) !== plain) this.backgroundStale = true;
    this.values.set(name, plain);
  }

  value(name, fallback) {
    const v = this.values.get(name);
    return v === undefined ? fallback : v;
  }

  start() {
    const observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const { width, height } = entry.contentRect;
        if (entry.target === this.back) {
          this.observed.width = width;
          this.observed.height = height;
        } else {
          this.observed.canvasHeight = height;
        }
      }
      // Layout is done when observers run: reading a position here forces nothing.
      this.observed.canvasTop = this.main.offsetTop;
    });
    observer.observe(this.back);
    observer.observe(this.main);
    requestAnimationFrame(this.frame);
  }

  fit() {
    const dpr = window.devicePixelRatio || 1;
    const o = this.observed;
    const s = this.size;
    if (o.width === s.width && o.height === s.height && o.canvasTop === s.canvasTop && o.canvasHeight === s.canvasHeight && dpr === s.dpr) return false;
    Object.assign(s, o);
    s.dpr = dpr;
    this.main.width = Math.max(1, Math.round(o.width * dpr));
    this.main.height = Math.max(1, Math.round(o.canvasHeight * dpr));
    this.back.width = Math.max(1, Math.round(o.width * dpr));
    this.back.height = Math.max(1, Math.round(o.height * dpr));
    this.glow.width = Math.max(1, Math.ceil(o.width * kBackgroundScale));
    this.glow.height = Math.max(1, Math.ceil(o.height * kBackgroundScale));
    return true;
  }

  // Lowers the density while frames run long and raises it again once they are quick.
  govern(stamp) {
    if (this.lastStamp) this.interval += (stamp - this.lastStamp - this.interval) / kIntervalSmoothing;
    const frame = this.frameInfo;
    if (this.interval > kSlowFrameMs) frame.quality = Math.max(kMinQuality, frame.quality - kQualityStep);
    else if (this.interval < kFastFrameMs) frame.quality = Math.min(1, frame.quality + kQualityStep);
  }

  draw(stamp) {
    requestAnimationFrame(this.frame);
    const begin = performance.now();
    const dt = this.lastStamp ? Math.min(kMaxFrameSeconds, (stamp - this.lastStamp) / 1000) : 0;
    this.govern(stamp);
    this.lastStamp = stamp;
    this.time += dt;
    const resized = this.fit();
    const frame = this.frameInfo;
    const dpr = this.size.dpr;
    frame.width = this.main.width;
    frame.height = Math.round(this.size.height * dpr);
    frame.scale = Math.min(frame.width, frame.height) / kReferenceHeight;
    frame.dpr = dpr;
    frame.dt = dt;
    frame.time = this.time;
    this.sinceBackground += dt;
    const energy = this.spectrum.energy;
    const louder = Math.abs(energy - this.backgroundEnergy) > kBackgroundEnergyStep && this.sinceBackground >= kBackgroundEnergySeconds;
    if (resized || this.backgroundStale || louder || this.sinceBackground >= kBackgroundDriftSeconds) {
      drawBackground(this.glowContext, this.glow.width, this.glow.height, frame, energy);
      this.backgroundEnergy = energy;
      this.backContext.drawImage(this.glow, 0, 0, this.back.width, this.back.height);
      this.backgroundStale = false;
      this.sinceBackground = 0;
    }
    const ctx = this.context;
    const top = Math.round(this.size.canvasTop * dpr);
    const bottom = top + this.main.height;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    // Fading the whole canvas costs as much as all the views together; every other frame,
    // by the time of two, looks the same.
    this.sinceFade += dt;
    if (this.frameCount % kFadeEvery === 0) {
      fadeTrails(frame, this.main.height, this.frameCount / kFadeEvery, this.sinceFade);
      this.sinceFade = 0;
    }
    ctx.setTransform(1, 0, 0, 1, 0, -top);
    this.flow.draw(frame);
    this.spectrum.draw(frame);
    this.particles.draw(frame);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    fadeEdges(ctx, this.main.width, this.main.height, kEdgeFadeCssPixels * dpr, top > 0, bottom < frame.height);
    this.scope.draw(frame, top, bottom);
    this.frameTimes[this.frameCount % kFrameRingSize] = performance.now() - begin;
    this.frameCount++;
  }

  // The work times of the most recent frames, in milliseconds.
  recentFrameTimes() {
    const n = Math.min(this.frameCount, kFrameRingSize);
    return Array.from(this.frameTimes.subarray(0, n));
  }
}
